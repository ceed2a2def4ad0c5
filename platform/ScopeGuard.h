// Scope guards: clean-up that must run when a scope ends, also when an exception passes. Used for
// the flags and counters that mark an operation in progress (control states, report states,
// update counts) in place of try/catch/rethrow blocks.
#pragma once

#include <utility>

namespace kp {

// Runs a callable when the scope ends. Dismiss() cancels it.
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : FFunc(std::move(f)) {}
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;
    ~ScopeExit() {
        if (FActive)
            FFunc();
    }
    void Dismiss() { FActive = false; }

private:
    F FFunc;
    bool FActive = true;
};

// Sets a value for the length of a scope and puts the old one back at its end:
//     TValueGuard busy(FBusy, true);
template <typename T> class TValueGuard {
public:
    TValueGuard(T &target, T value) : FTarget(target), FOld(std::move(target)) { FTarget = std::move(value); }
    TValueGuard(const TValueGuard &) = delete;
    TValueGuard &operator=(const TValueGuard &) = delete;
    ~TValueGuard() { FTarget = std::move(FOld); }

private:
    T &FTarget;
    T FOld;
};

// Includes an item in a set for the length of a scope and excludes it at its end (for flags that
// are known to be clear when the scope starts):
//     TSetGuard printing(FControlState, TKPControlStateType::stPrinting);
template <typename S, typename E> class TSetGuard {
public:
    TSetGuard(S &set, E item) : FSet(set), FItem(item) { FSet.Include(FItem); }
    TSetGuard(const TSetGuard &) = delete;
    TSetGuard &operator=(const TSetGuard &) = delete;
    ~TSetGuard() { FSet.Exclude(FItem); }

private:
    S &FSet;
    E FItem;
};

// Raises a counter for the length of a scope (nested update counts).
template <typename T> class TCountGuard {
public:
    explicit TCountGuard(T &count) : FCount(count) { ++FCount; }
    TCountGuard(const TCountGuard &) = delete;
    TCountGuard &operator=(const TCountGuard &) = delete;
    ~TCountGuard() { --FCount; }

private:
    T &FCount;
};

} // namespace kp
