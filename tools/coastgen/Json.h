// A small JSON reader, enough for TopoJSON files: objects, arrays, numbers, strings, literals.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coastgen {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::map<std::string, JsonValue> object;

  // Member or element access; throws std::runtime_error when it is not there.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](std::size_t index) const;
};

// Throws std::runtime_error with the offset of the first malformed character.
JsonValue ParseJson(std::string_view text);

}  // namespace coastgen
