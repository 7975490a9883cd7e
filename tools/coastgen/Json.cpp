/*
 * Recursive descent reader that turns text into a tree of JsonValue. Value dispatches on the next
 * character and calls itself for members and elements, all advancing the one position pos_. Syntax
 * errors leave through Fail as exceptions. The lookup operators throw too, so callers can chain
 * them without checking each step.
 */
#include "tools/coastgen/Json.h"

#include <cstdlib>
#include <stdexcept>

namespace coastgen {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonValue Document() {
    JsonValue v = Value();
    Space();
    // Only white space may follow the value: "1 2" fails at offset 2.
    if (pos_ != text_.size()) Fail("trailing characters");
    return v;
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(pos_));
  }
  void Space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  // Skips white space but does not consume the character returned; the caller advances pos_.
  char Peek() {
    Space();
    if (pos_ >= text_.size()) Fail("unexpected end");
    return text_[pos_];
  }
  void Expect(char c) {
    if (Peek() != c) Fail("unexpected character");
    ++pos_;
  }
  void Literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" compares unequal.
    if (text_.substr(pos_, word.size()) != word) Fail("bad literal");
    pos_ += word.size();
  }

  JsonValue Value() {
    JsonValue v;
    switch (Peek()) {
      case '{':
        v.type = JsonValue::Type::Object;
        ++pos_;
        if (Peek() == '}') {
          ++pos_;
          return v;
        }
        for (;;) {
          std::string key = String();
          Expect(':');
          // A repeated key keeps its last value.
          v.object[key] = Value();
          if (Peek() == ',') {
            ++pos_;
            // Another key must follow the comma, so {"a":1,} fails.
            continue;
          }
          Expect('}');
          return v;
        }
      case '[':
        v.type = JsonValue::Type::Array;
        ++pos_;
        if (Peek() == ']') {
          ++pos_;
          return v;
        }
        for (;;) {
          v.array.push_back(Value());
          if (Peek() == ',') {
            ++pos_;
            continue;
          }
          Expect(']');
          return v;
        }
      case '"':
        v.type = JsonValue::Type::String;
        v.string = String();
        return v;
      case 't':
        Literal("true");
        v.type = JsonValue::Type::Bool;
        v.boolean = true;
        return v;
      case 'f':
        Literal("false");
        v.type = JsonValue::Type::Bool;
        return v;
      // The type already starts as Null.
      case 'n': Literal("null"); return v;
      default: {
        const char* begin = text_.data() + pos_;
        char* end = nullptr;
        v.number = std::strtod(begin, &end);
        // strtod leaves end at begin when it converts nothing, which is how a stray character such
        // as ] after a comma is caught.
        if (end == begin) Fail("expected a value");
        v.type = JsonValue::Type::Number;
        pos_ += static_cast<std::size_t>(end - begin);
        return v;
      }
    }
  }

  // Strings without escapes beyond \" and \\ are all that TopoJSON keys and names need here;
  // other escapes are kept as written.
  std::string String() {
    Expect('"');
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      // Stepping over the backslash copies the next character unseen by the loop test, so an
      // escaped quote does not end the string.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      out += text_[pos_++];
    }
    if (pos_ >= text_.size()) Fail("unterminated string");
    ++pos_;
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// The reference points into this tree and is valid only while the tree lives.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  const auto it = object.find(key);
  if (type != Type::Object || it == object.end()) throw std::runtime_error("JSON: no member " + key);
  return it->second;
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  if (type != Type::Array || index >= array.size())
    throw std::runtime_error("JSON: no element " + std::to_string(index));
  return array[index];
}

JsonValue ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace coastgen
