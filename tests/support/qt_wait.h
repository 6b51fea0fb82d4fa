#pragma once
// Waiting for queued work in a GoogleTest body. Qt's QTRY_* macros report to
// QTest's own result log and fail nothing here; these wait with the event
// loop running and then check with GoogleTest, so a time-out fails the test.

#include <gtest/gtest.h>

#include <QTest>

// Waits up to `ms` milliseconds for `actual == expected`, then expects it.
#define WAIT_EQ(actual, expected, ms)                                              \
    do {                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, (ms));       \
        EXPECT_EQ(actual, expected);                                               \
    } while (0)

// The same, ending the test when it does not hold.
#define ASSERT_WAIT_EQ(actual, expected, ms)                                       \
    do {                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, (ms));       \
        ASSERT_EQ(actual, expected);                                               \
    } while (0)

// Waits up to `ms` milliseconds for `condition` to hold, then expects it.
#define WAIT_TRUE(condition, ms)                                                   \
    do {                                                                           \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (ms)); \
        EXPECT_TRUE(condition) << #condition;                                      \
    } while (0)

// The same, ending the test when it does not hold.
#define ASSERT_WAIT_TRUE(condition, ms)                                            \
    do {                                                                           \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(condition); }, (ms)); \
        ASSERT_TRUE(condition) << #condition;                                      \
    } while (0)
