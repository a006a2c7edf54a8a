#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** The program's own small JSON library: one value type, a pretty-printing
    writer and a recursive-descent parser that reports errors with a byte
    offset.

    Design: plain value code without JUCE, so the rhythm document and the
    FX-chain block read and write the same text in the engine's tests, the
    plug-in's state and the view. Objects keep their keys in bytewise order,
    so the text of a document never depends on the order it was filled in.
    Reads never convert between types (a number in a string is no number).
    Text is written and read independently of the process locale (a host may
    set a decimal comma). Every function is reentrant; the only shared state
    is the null value and the empty list, both read-only after creation. */
namespace zem::tovens
{

class JsonValue
{
public:
    enum class Type : std::int32_t
    {
        Null = 0,
        Bool = 1,
        Number = 2,
        String = 3,
        Array = 4,
        Object = 5
    };

    using Items = std::vector<JsonValue>;
    using Members = std::map<std::string, JsonValue>;

    /** Arrays and objects nested deeper than this fail to parse (the parser
        recurses once per level; a host's project file is outside input). */
    static constexpr int maxParseDepth = 256;
    /** A text holding more values than this fails to parse: our documents hold
        a few hundred, and a value costs far more memory than its text. */
    static constexpr std::size_t maxParseValues = 100'000;

    JsonValue() noexcept = default;
    JsonValue (bool b) noexcept;
    JsonValue (int i) noexcept;
    JsonValue (double d) noexcept;
    JsonValue (std::string s) noexcept;
    /** A String (without this, a literal would turn into a Bool). */
    JsonValue (const char* s);
    JsonValue (Items list) noexcept;
    JsonValue (Members map) noexcept;

    JsonValue (const JsonValue&) = default;
    JsonValue& operator= (const JsonValue&) = default;
    /** Takes all six members; the source's string, list and map end empty. */
    JsonValue (JsonValue&& other) noexcept;
    JsonValue& operator= (JsonValue&& other) noexcept;
    ~JsonValue() = default;

    /** The member of an Object, else the shared null value. */
    [[nodiscard]] const JsonValue& get (const std::string& key) const noexcept;
    /** The elements of an Array, else the shared empty list. */
    [[nodiscard]] const Items& items() const noexcept;

    [[nodiscard]] bool isNull() const noexcept { return type == Type::Null; }
    [[nodiscard]] bool isNumber() const noexcept { return type == Type::Number; }
    [[nodiscard]] bool isString() const noexcept { return type == Type::String; }
    [[nodiscard]] bool isArray() const noexcept { return type == Type::Array; }
    [[nodiscard]] bool isObject() const noexcept { return type == Type::Object; }

    [[nodiscard]] bool boolOr (bool fallback) const noexcept;
    [[nodiscard]] double numberOr (double fallback) const noexcept;
    [[nodiscard]] std::string stringOr (std::string fallback) const;

    /** A Number limited to lo..hi; any other type (or NaN) gives the fallback, unlimited. */
    [[nodiscard]] double clampedDouble (double lo, double hi, double fallback) const noexcept;
    /** The same, narrowed to float first and compared in float. */
    [[nodiscard]] float clampedFloat (float lo, float hi, float fallback) const noexcept;
    /** A Number limited to lo..hi in double, then rounded half away from zero;
        huge numbers and infinities give the bound. */
    [[nodiscard]] int clampedInt (int lo, int hi, int fallback) const noexcept;

    /** The pretty text: sorted keys, two spaces per level, line feeds, no final line feed. */
    [[nodiscard]] std::string toText() const;
    /** Appends the text of this value as it stands at a nesting depth (0 at the root). */
    void writeTo (std::string& out, int depth) const;

    /** The value that the whole text holds. Throws std::runtime_error whose
        message ends with " at offset " and the byte offset. */
    [[nodiscard]] static JsonValue parse (const std::string& text);

    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    Items elements;
    Members members;
};

/** The escaped form of a string, without the surrounding quotes. */
[[nodiscard]] std::string escapeJsonString (const std::string& s);

/** The last complete top-level [...] or {...} block of a longer text;
    without one, the text trimmed of spaces, tabs, CR and LF. */
[[nodiscard]] std::string extractJsonText (const std::string& text);

/** Appends a number as the writer prints it: integral values (within the
    64-bit range) as integers, others with six significant digits. NaN gives
    "null" and the infinities the largest finite double, so the text always
    parses again. */
void appendJsonNumber (std::string& out, double value);

} // namespace zem::tovens
