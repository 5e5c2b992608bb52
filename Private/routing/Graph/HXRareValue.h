#pragma once
// What most nodes and edges of a route graph lack (a label, a restriction list), kept
// behind one pointer, so that lacking it costs no more than the pointer. Copies copy the
// value.
#include <memory>

namespace corvella {

template <class T>
class HXRareValue {
 public:
  HXRareValue() = default;
  HXRareValue(const HXRareValue& other) : value_(copyOf(other)) {}
  HXRareValue(HXRareValue&&) noexcept = default;
  HXRareValue& operator=(const HXRareValue& other) {
    if (this != &other) value_ = copyOf(other);
    return *this;
  }
  HXRareValue& operator=(HXRareValue&&) noexcept = default;

  // The value; none when there is none.
  const T* get() const { return value_.get(); }
  // The value to change, made as T{} when there is none.
  T& made() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

 private:
  static std::unique_ptr<T> copyOf(const HXRareValue& other) {
    return other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
  }

  std::unique_ptr<T> value_;
};

}  // namespace corvella
