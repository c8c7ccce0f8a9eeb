// The type rules of one JSON value, shared by the argument reader and the
// record readers: which scalars a field of each type accepts, and the
// rejection texts ("invalid type: string \"5\", expected an integer").
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "contract/command.h"
#include "contract/json_scan.h"

namespace quillpad {

// Short description of a JSON value for rejection texts ("string \"a\"").
std::string describe_json(const Json& value);
std::string describe_scalar(const JsonScalar& v);

// One value by the type rules: answers the reason of a failure, or nothing.
std::optional<std::string> read_json_value(const Json& value, std::string& out);
std::optional<std::string> read_json_value(const Json& value, std::optional<std::string>& out);
std::optional<std::string> read_json_value(const Json& value, int64_t& out);
std::optional<std::string> read_json_value(const Json& value, std::optional<int64_t>& out);
std::optional<std::string> read_json_value(const Json& value, double& out);
std::optional<std::string> read_json_value(const Json& value, bool& out);
std::optional<std::string> read_json_value(const Json& value, std::vector<std::string>& out);

template <class T>
constexpr std::string_view expected_name() {
  if constexpr (std::is_same_v<T, std::string>) return "a string";
  if constexpr (std::is_same_v<T, std::optional<std::string>>) return "a string or null";
  if constexpr (std::is_same_v<T, int64_t>) return "an integer";
  if constexpr (std::is_same_v<T, std::optional<int64_t>>) return "an integer or null";
  if constexpr (std::is_same_v<T, double>) return "a number";
  if constexpr (std::is_same_v<T, bool>) return "a boolean";
  if constexpr (std::is_same_v<T, std::vector<std::string>>) return "a sequence of strings";
}

template <class T>
std::string type_error(const std::string& found) {
  return "invalid type: " + found + ", expected " + std::string(expected_name<T>());
}

// The one place that decides which scalar a value of each type accepts,
// whether it came from an argument tree or from stored column text.
template <class T>
std::optional<std::string> assign_scalar(const JsonScalar& v, T& target) {
  using K = JsonScalar::Kind;
  if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind == K::string) {
      target = std::move(*v.s);
      return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (v.kind == K::null) {
      target.reset();
      return std::nullopt;
    }
    if (v.kind == K::string) {
      target = std::move(*v.s);
      return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, std::optional<int64_t>>) {
    if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
      if (v.kind == K::null) {
        target.reset();
        return std::nullopt;
      }
    }
    if (v.kind == K::integer) {
      target = v.i;
      return std::nullopt;
    }
    if (v.kind == K::unsigned_integer) {
      if (v.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return "invalid value: integer `" + std::to_string(v.u) + "`, expected i64";
      }
      target = static_cast<int64_t>(v.u);
      return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, double>) {
    if (v.kind == K::integer) target = static_cast<double>(v.i);
    if (v.kind == K::unsigned_integer) target = static_cast<double>(v.u);
    if (v.kind == K::real) target = v.d;
    if (v.kind == K::integer || v.kind == K::unsigned_integer || v.kind == K::real) {
      return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.kind == K::boolean) {
      target = v.b;
      return std::nullopt;
    }
  }
  return type_error<T>(describe_scalar(v));
}

}  // namespace quillpad
