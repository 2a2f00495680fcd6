// A value or the error that prevented it: by default the text of an Error.
// The first error of a recompiler run travels back to main, which prints it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vxr {

struct Error {
  std::string text;
};

inline Error error(std::string text) { return Error{std::move(text)}; }

template <class T, class E = Error>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).text; }
  E take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class Result<void, E> {
 public:
  Result() = default;
  Result(E e) : e_(std::move(e)) {}
  // An error of a kind that converts to E, and the outcome of a step that
  // fails with such errors, passed on as they are.
  template <class F>
    requires(!std::is_same_v<F, E> && std::is_convertible_v<F, E>)
  Result(F e) : e_(E(std::move(e))) {}
  template <class F>
    requires(!std::is_same_v<F, E> && std::is_convertible_v<F, E>)
  Result(Result<void, F> other) {
    if (!other) e_.emplace(std::move(other).take_error());
  }

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return e_->text; }
  E take_error() && { return std::move(*e_); }

 private:
  std::optional<E> e_;
};

using Status = Result<void>;

}  // namespace vxr
