// The library's start-up and shut-down, in one place. The units that keep process-wide objects
// are listed in their start order: the utilities (log file, temporary folder, the list of temporary
// files), the texts, the paper table and the printer wrapper; later the filter list, the print and
// save parameters and the PDF filter's defaults take their places behind them. Start-up runs the
// list forwards when the library is loaded, before any other initialisation of the library's
// own; shut-down runs it backwards when the process ends, after the library's other objects are
// gone. No unit starts itself from a static object of its own, so nothing depends on the order in
// which such objects happen to be built.
//
// Registering a unit: give it a start and a stop function (either may be left out) declared in its
// header, and add one row to the table in library/KPLibraryUnits.cpp at its place in the start
// order. Stop
// functions run after the library's static objects are destroyed, so what a unit stops is held
// through plain pointers that its start (or first use) fills: a static object with a destructor
// of its own would already be gone.
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <utility>

// A process-wide string that start-up fills and any unit may read before. GCC initialises it as a
// constant; clang 14 cannot so initialise libstdc++ 12's std::string, so there a constructor
// builds it, ahead of start-up's own (which has priority 200) and destroyed after its end.
#if defined(__clang__)
#define KP_STARTUP_STRING [[gnu::init_priority(150)]] std::string
#else
#define KP_STARTUP_STRING constinit std::string
#endif

namespace kp {

// One unit's process-wide objects: what starts and what stops them (nullptr: nothing to do).
struct TKPUnitLifetime {
    const char *Name;
    void (*Start)();
    void (*Stop)();
};

// The units in start order.
std::span<const TKPUnitLifetime> LibraryUnits();
// True from the end of start-up to the start of shut-down.
bool LibraryStarted();

// A unit's process-wide object made on first use (from any thread) and freed by the unit's
// shut-down; a use after that makes a new one, which lives to the end of the process. Declared
// constinit at namespace scope: it has nothing to destroy, so it outlives the static objects that
// shut-down comes after.
template <typename T> class TKPUnitObject {
public:
    template <typename F> T *Get(F Make) {
        const std::lock_guard guard(FLock);
        if (!FObject)
            FObject = Make();
        return FObject;
    }
    // The object, or null when it is not made yet or freed already: for units whose object exists
    // only between their start-up and shut-down.
    T *Peek() {
        const std::lock_guard guard(FLock);
        return FObject;
    }
    void Free() {
        T *object = nullptr;
        {
            const std::lock_guard guard(FLock);
            std::swap(object, FObject);
        }
        delete object;
    }

private:
    std::mutex FLock;
    T *FObject = nullptr;
};

} // namespace kp
