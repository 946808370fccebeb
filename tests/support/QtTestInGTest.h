// Forced into every test file: Qt's QVERIFY/QCOMPARE/QTRY_* macros report to QTest's own log and
// `return`, which outside QTest::qExec leaves GoogleTest believing the test passed. Here they report
// to GoogleTest instead (and still return, as Qt's do).
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(expr)                                        \
    do {                                                     \
        if (!static_cast<bool>(expr)) {                      \
            ADD_FAILURE() << "QVERIFY(" #expr ") failed";    \
            return;                                          \
        }                                                    \
    } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                   \
    do {                                                                             \
        if (!((actual) == (expected))) {                                             \
            ADD_FAILURE() << "QCOMPARE(" #actual ", " #expected ") failed";          \
            return;                                                                  \
        }                                                                            \
    } while (false)

#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                              \
    do {                                                                                     \
        if (!QTest::qWaitFor([&]() { return static_cast<bool>(expr); }, timeout)) {          \
            ADD_FAILURE() << "timed out waiting for " #expr;                                 \
            return;                                                                          \
        }                                                                                    \
    } while (false)
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)

#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                 \
    do {                                                                                     \
        if (!QTest::qWaitFor([&]() { return static_cast<bool>((actual) == (expected)); },    \
                             timeout)) {                                                     \
            ADD_FAILURE() << "timed out waiting for " #actual " == " #expected;              \
            return;                                                                          \
        }                                                                                    \
    } while (false)
#undef QTRY_COMPARE
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
