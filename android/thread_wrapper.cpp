// The host is linked with --wrap=pthread_create. Android's default stack of 1 MiB is too small for
// the shader compilers of graphics drivers.
#include <pthread.h>

#include <cstddef>

extern "C" {

int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument);

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument) {
  constexpr size_t kSmallestStack = 8 << 20;
  size_t size = 0;
  if (attributes && pthread_attr_getstacksize(attributes, &size) == 0 && size >= kSmallestStack) {
    return __real_pthread_create(thread, attributes, start, argument);
  }
  pthread_attr_t enlarged;
  if (attributes) {
    enlarged = *attributes;
  } else {
    pthread_attr_init(&enlarged);
  }
  pthread_attr_setstacksize(&enlarged, kSmallestStack);
  const int result = __real_pthread_create(thread, &enlarged, start, argument);
  // A copy shares whatever the caller's block owns.
  if (!attributes) pthread_attr_destroy(&enlarged);
  return result;
}

}  // extern "C"
