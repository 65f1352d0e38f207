#pragma once

#include <cstdlib>
#include <memory>

namespace nivora {

// A reply or other block that xcb hands over; the receiver frees it with free().
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XcbReply<T> xcbReply(T* value) {
  return XcbReply<T>(value, &std::free);
}

}  // namespace nivora
