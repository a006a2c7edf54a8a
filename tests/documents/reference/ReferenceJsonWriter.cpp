/*
 * Turns a JsonValue tree into indented JSON text by walking it recursively and appending to a
 * single string. jsonValueText owns that string and starts writeTo at depth 0; arrays and objects
 * call writeTo again one level deeper for their contents. Object keys and string values both go
 * through escaped, so quoting follows the same rules in either place.
 */
#include "tests/documents/reference/ReferenceJsonWriter.h"

#include <cstdio>

namespace zem::tovens::reference
{
namespace
{
    std::string escaped (const std::string& s)
    {
        std::string out;
        out.reserve (s.size() + 8);
        for (const char c : s)
        {
            // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and
            // pass the test for control characters. As unsigned it is 195 and is copied unchanged.
            const auto u = static_cast<unsigned char> (c);
            switch (c)
            {
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '"':  out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                default:
                    if (u < 0x20)
                    {
                        char buffer[8];
                        std::snprintf (buffer, sizeof (buffer), "\\u%04x", static_cast<unsigned> (u));
                        out += buffer;
                    }
                    else
                    {
                        out += c;
                    }
                    break;
            }
        }
        return out;
    }

    void appendIndent (std::string& out, int depth)
    {
        // A negative depth counts as 0, since the cast would otherwise wrap to a huge length.
        // Depth 3 gives six spaces.
        out.append (static_cast<size_t> (depth > 0 ? depth : 0) * 2, ' ');
    }

    // Never indents its own first line, because the caller has already placed it after an indent
    // or a key. depth is the level of the closing bracket; contents sit at depth + 1.
    void writeTo (const JsonValue& v, std::string& out, int depth)
    {
        using Type = JsonValue::Type;
        switch (v.type)
        {
            case Type::Null: out += "null"; return;
            case Type::Bool: out += v.boolean ? "true" : "false"; return;
            case Type::Number: appendJsonNumber (out, v.number); return;
            case Type::String:
                out += '"';
                out += escaped (v.text);
                out += '"';
                return;
            case Type::Array:
            {
                if (v.elements.empty())
                {
                    out += "[]";
                    return;
                }
                out += "[\n";
                for (size_t i = 0; i < v.elements.size(); ++i)
                {
                    appendIndent (out, depth + 1);
                    writeTo (v.elements[i], out, depth + 1);
                    if (i + 1 < v.elements.size())
                        out += ',';
                    out += '\n';
                }
                appendIndent (out, depth);
                out += ']';
                return;
            }
            case Type::Object:
            {
                if (v.members.empty())
                {
                    out += "{}";
                    return;
                }
                out += "{\n";
                // The range loop has no index, so a countdown finds the last member: with two
                // members it reaches 1 and writes a comma, then 0 and writes none.
                size_t left = v.members.size();
                for (const auto& [key, value] : v.members)
                {
                    appendIndent (out, depth + 1);
                    out += '"';
                    out += escaped (key);
                    out += "\": ";
                    writeTo (value, out, depth + 1);
                    if (--left > 0)
                        out += ',';
                    out += '\n';
                }
                appendIndent (out, depth);
                out += '}';
                return;
            }
        }
        // Reached only when type matches no case above; null keeps the surrounding text valid
        // JSON.
        out += "null";
    }
} // namespace

std::string jsonValueText (const JsonValue& value)
{
    std::string out;
    writeTo (value, out, 0);
    return out;
}

} // namespace zem::tovens::reference
