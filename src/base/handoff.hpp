#pragma once

// ThreadSanitizer cannot see the ordering made inside libraries built without it (the
// distribution's gRPC and abseil). Where our objects are handed to gRPC and come back in
// one of its callbacks on another thread, `handed_over(object)` just before the hand-off and
// `taken_back(object)` at the callback's start tell it the ordering gRPC guarantees.
// Outside a ThreadSanitizer build both are nothing.

#if defined(__SANITIZE_THREAD__)
#define QUILM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILM_TSAN 1
#endif
#endif

#ifdef QUILM_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace base {

#ifdef QUILM_TSAN
inline void handed_over(const void* object) { __tsan_release(const_cast<void*>(object)); }
inline void taken_back(const void* object) { __tsan_acquire(const_cast<void*>(object)); }
#else
inline void handed_over(const void*) {}
inline void taken_back(const void*) {}
#endif

}  // namespace base
