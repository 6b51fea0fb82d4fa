#pragma once
// Waiting for queued work and the poll thread inside GoogleTest: the event
// loop runs until the expression holds or the time-out passes, and the
// comparison is then a GoogleTest expectation. (QtTest's QTRY_* macros only
// return from the test on a failure when no QtTest run records it, so a
// failure would pass unseen.)

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTest>

template <class Read, class Value>
auto WaitForValue(Read read, const Value& expected, int timeoutMs) {
    auto value = read();
    QDeadlineTimer deadline(timeoutMs);
    while (!(value == expected) && !deadline.hasExpired()) {
        QTest::qWait(5);
        value = read();
    }
    return value;
}

#define EXPECT_EVENTUALLY_EQ(actual, expected, timeoutMs) \
    EXPECT_EQ(WaitForValue([&] { return (actual); }, (expected), (timeoutMs)), (expected))
#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs) \
    ASSERT_EQ(WaitForValue([&] { return (actual); }, (expected), (timeoutMs)), (expected))
#define EXPECT_EVENTUALLY_TRUE(condition, timeoutMs) \
    EXPECT_TRUE(WaitForValue([&] { return static_cast<bool>(condition); }, true, (timeoutMs)))
#define ASSERT_EVENTUALLY_TRUE(condition, timeoutMs) \
    ASSERT_TRUE(WaitForValue([&] { return static_cast<bool>(condition); }, true, (timeoutMs)))
