/*
 * Converts one value of the parsed tree into the typed outputs Args reads, and renders values in
 * the wording used by rejection messages. A scalar is first turned into the same JsonScalar form
 * the token scanner produces, then handed to assign_scalar. A structure read into a scalar target
 * becomes a type error, and a string vector is checked element by element.
 */
#include "contract/json_value.h"

#include "contract/json_text.h"

namespace quillpad {

namespace {

JsonScalar scalar_of(const Json& value, std::string& text_buffer) {
  // The kind starts as structure, so arrays, objects and any other value type fall through the
  // default case unchanged.
  JsonScalar v{JsonScalar::Kind::structure};
  switch (value.type()) {
    case Json::value_t::null: v.kind = JsonScalar::Kind::null; break;
    case Json::value_t::boolean: v.kind = JsonScalar::Kind::boolean, v.b = value.get<bool>(); break;
    case Json::value_t::number_integer:
      v.kind = JsonScalar::Kind::integer, v.i = value.get<int64_t>();
      break;
    case Json::value_t::number_unsigned:
      v.kind = JsonScalar::Kind::unsigned_integer, v.u = value.get<uint64_t>();
      break;
    case Json::value_t::number_float: v.kind = JsonScalar::Kind::real, v.d = value.get<double>(); break;
    case Json::value_t::string:
      // The string is copied into the caller's buffer, and v.s is valid only as long as that
      // buffer lives.
      text_buffer = value.get_ref<const std::string&>();
      v.kind = JsonScalar::Kind::string, v.s = &text_buffer;
      break;
    default: break;
  }
  return v;
}

template <class T>
std::optional<std::string> read_value(const Json& value, T& target) {
  if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    // A value that is not an array is reported against the vector type. A non-string element is
    // reported against string and stops the read, leaving target partly filled.
    if (!value.is_array()) return type_error<T>(describe_json(value));
    target.clear();
    target.reserve(value.size());
    for (const auto& element : value) {
      if (!element.is_string()) return type_error<std::string>(describe_json(element));
      target.push_back(element.get<std::string>());
    }
    return std::nullopt;
  } else {
    std::string text;
    JsonScalar v = scalar_of(value, text);
    // A structure is refused before assign_scalar sees it.
    if (v.kind == JsonScalar::Kind::structure) return type_error<T>(describe_json(value));
    return assign_scalar(v, target);
  }
}

}  // namespace

// An integer 5 becomes integer `5`. The string case returns early, so no closing backtick is
// appended after it.
std::string describe_scalar(const JsonScalar& v) {
  std::string out;
  switch (v.kind) {
    case JsonScalar::Kind::null: return "null";
    case JsonScalar::Kind::boolean: return v.b ? "boolean `true`" : "boolean `false`";
    case JsonScalar::Kind::integer: out = "integer `"; json_text::append_int(out, v.i); break;
    case JsonScalar::Kind::unsigned_integer: out = "integer `" + std::to_string(v.u); break;
    case JsonScalar::Kind::real: out = "floating point `"; json_text::append_real(out, v.d); break;
    case JsonScalar::Kind::string: out = "string "; json_text::append_string(out, *v.s); return out;
    case JsonScalar::Kind::structure: return "a structure";
  }
  return out + "`";
}

std::string describe_json(const Json& value) {
  // Arrays and objects are named first; any other non-scalar value is described as a structure.
  if (value.is_array()) return "sequence";
  if (value.is_object()) return "map";
  std::string text;
  return describe_scalar(scalar_of(value, text));
}

// Defines one plain overload per listed type; a read of any other type has no definition here.
#define QUILLPAD_READ_JSON_VALUE(T)                                       \
  std::optional<std::string> read_json_value(const Json& value, T& out) { \
    return read_value(value, out);                                        \
  }
QUILLPAD_READ_JSON_VALUE(std::string)
QUILLPAD_READ_JSON_VALUE(std::optional<std::string>)
QUILLPAD_READ_JSON_VALUE(int64_t)
QUILLPAD_READ_JSON_VALUE(std::optional<int64_t>)
QUILLPAD_READ_JSON_VALUE(double)
QUILLPAD_READ_JSON_VALUE(bool)
QUILLPAD_READ_JSON_VALUE(std::vector<std::string>)
#undef QUILLPAD_READ_JSON_VALUE

}  // namespace quillpad
