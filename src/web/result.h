// Value-or-error result type for the whole code base.
//
// C++20 has no std::expected (GCC 12 here), so this is a small stand-in with the member names of
// std::expected: has_value(), explicit operator bool, value(), error(), operator* and operator->.
// Moving to C++23 is then a rename. Build an error with fail(e):
//
//   Result<Url, UrlError> parse_absolute(std::string_view input);
//   if (auto url = parse_absolute(text); !url) return fail(url.error());
//
// The type is [[nodiscard]] and has no default constructor, so `return {}` cannot quietly produce
// an error or a value. Reading value() of an error (or error() of a value) asserts.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace vc::web {

// Carries an error on its way into a Result; made by fail().
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result() = delete;
  Result(const T& value) : storage_(std::in_place_index<0>, value) {}  // NOLINT: implicit on purpose
  Result(T&& value) : storage_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Result> &&
                                              !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& value) : storage_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  template <class F>
  Result(Failure<F> failure)  // NOLINT
      : storage_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return storage_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    assert(has_value());
    return *std::get_if<0>(&storage_);
  }
  const T& value() const& {
    assert(has_value());
    return *std::get_if<0>(&storage_);
  }
  T&& value() && {
    assert(has_value());
    return std::move(*std::get_if<0>(&storage_));
  }
  const E& error() const& {
    assert(!has_value());
    return *std::get_if<1>(&storage_);
  }
  E&& error() && {
    assert(!has_value());
    return std::move(*std::get_if<1>(&storage_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, E> storage_;
};

// Result of an operation that produces nothing but may fail: Result<void, E>.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = delete;
  static Result ok() { return Result(std::in_place); }
  template <class F>
  Result(Failure<F> failure) : error_(std::move(failure.error)), failed_(true) {}  // NOLINT

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }
  const E& error() const {
    assert(!has_value());
    return error_;
  }

 private:
  explicit Result(std::in_place_t) : error_(), failed_(false) {}
  E error_;
  bool failed_;
};

}  // namespace vc::web
