#pragma once
// Annotations for clang's thread-safety analysis (-Wthread-safety): a mutex is a
// capability, a member names the mutex that guards it, and a function names the mutexes
// it must be called with (or without). Clang then checks at compile time that a guarded
// member is touched only with its mutex held; scripts/test builds the libraries so, with
// the warnings as errors. Other compilers see nothing.
#if defined(__clang__)
#define CORVELLA_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define CORVELLA_THREAD_ANNOTATION(attribute)
#endif

// A class whose objects are locks ("mutex").
#define CORVELLA_CAPABILITY(name) CORVELLA_THREAD_ANNOTATION(capability(name))
// A class whose objects hold a lock from construction to destruction.
#define CORVELLA_SCOPED_CAPABILITY CORVELLA_THREAD_ANNOTATION(scoped_lockable)

// A member (or a global) read and written only with the mutex held.
#define CORVELLA_GUARDED_BY(mutex) CORVELLA_THREAD_ANNOTATION(guarded_by(mutex))
// A pointer whose target is read and written only with the mutex held.
#define CORVELLA_PT_GUARDED_BY(mutex) CORVELLA_THREAD_ANNOTATION(pt_guarded_by(mutex))

// The caller holds the mutexes.
#define CORVELLA_REQUIRES(...) CORVELLA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller does not hold the mutexes (the function takes them itself).
#define CORVELLA_EXCLUDES(...) CORVELLA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// The function takes the mutexes (none named: the object itself) and returns holding them.
#define CORVELLA_ACQUIRE(...) CORVELLA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function takes the mutexes when it returns the first argument (true or false).
#define CORVELLA_TRY_ACQUIRE(...) CORVELLA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// The function gives the held mutexes back.
#define CORVELLA_RELEASE(...) CORVELLA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

// The function returns a reference to this mutex (for a caller that locks what it returns).
#define CORVELLA_RETURN_CAPABILITY(mutex) CORVELLA_THREAD_ANNOTATION(lock_returned(mutex))

// The analysis skips this function: for the few places whose locking it cannot follow,
// each with a comment that says why the access is safe.
#define CORVELLA_NO_THREAD_SAFETY_ANALYSIS CORVELLA_THREAD_ANNOTATION(no_thread_safety_analysis)
