#pragma once
// A value that most nodes and edges of a route graph lack (a label, a restriction list),
// kept behind one pointer, so that lacking it costs no more than the pointer. Copies copy
// the value.
#include <memory>
#include <optional>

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
  std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }
  void set(std::optional<T> value) { value_ = value ? std::make_unique<T>(std::move(*value)) : nullptr; }

 private:
  static std::unique_ptr<T> copyOf(const HXRareValue& other) {
    return other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
  }

  std::unique_ptr<T> value_;
};

}  // namespace corvella
