// One table for the fields of a record that the code under test read or loaded: each row holds
// the field's name, the value found and the value expected, both as text, so that fields of
// every type fit in one table and a failure names its field.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

inline std::string FieldText(const char* text)
{
    return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

inline std::string FieldText(const std::string& text)
{
    return FieldText(text.c_str());
}

template <class T, typename std::enable_if<std::is_arithmetic<T>::value, int>::type = 0>
std::string FieldText(T value)
{
    std::ostringstream out;
    out.precision(17);
    out << +value;   // small integers as numbers, not as characters
    return out.str();
}

template <class T>
std::string FieldText(const std::vector<T>& values)
{
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + FieldText(values[i]);
    return text + "}";
}

struct FieldCheck
{
    // By value: fields of packed records cannot be bound to references, and texts decay to
    // pointers.
    template <class FOUND, class EXPECTED>
    FieldCheck(const char* name, FOUND found, EXPECTED expected)
        : name(name), found(FieldText(found)), expected(FieldText(expected))
    {
    }

    const char* name;
    std::string found;
    std::string expected;
};

// A row named after the expression that reads the field.
#define RECORD_FIELD(found, expected) FieldCheck(#found, found, expected)

inline void ExpectFields(std::initializer_list<FieldCheck> fields)
{
    for (const FieldCheck& field : fields)
        EXPECT_EQ(field.expected, field.found) << field.name;
}
