// Helpers shared by the connection-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NVXZenbar/net/IOException.h"

// Runs f, which must throw a CIOException; returns its text and code and deletes it.
struct CaughtIOException
{
    bool thrown = false;
    std::string text;
    int code = -1;
};

template <typename F>
CaughtIOException CatchIO(F f)
{
    CaughtIOException c;
    try
    {
        f();
    }
    catch (CIOException* e)
    {
        c.thrown = true;
        c.text = e->GetText();
        c.code = e->GetCode();
        FreeIOException(e);
    }
    return c;
}

// The bare text of a stream-layer failure.
#define EXPECT_STREAM_FAILURE(expr, expectedText)        \
    do                                                   \
    {                                                    \
        CaughtIOException c_ = CatchIO([&] { expr; });   \
        EXPECT_TRUE(c_.thrown) << #expr;                 \
        EXPECT_EQ(c_.text, expectedText) << #expr;       \
        EXPECT_EQ(c_.code, 0) << #expr;                  \
    } while (0)
