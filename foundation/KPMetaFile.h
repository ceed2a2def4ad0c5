// The page metafile: the header a host or a subsystem includes to record, keep and replay pages.
// It gathers the graphic objects with their records and codes, and the page surface, page store
// and page file built on top of them.
#pragma once

#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPPageFile.h"
