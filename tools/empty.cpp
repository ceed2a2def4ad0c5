// Placeholder so the object library has a source before the first subsystem lands.
