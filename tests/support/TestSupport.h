#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Readable test output for Qt texts (found by argument-dependent lookup).
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);

namespace testsupport {

// The runnable folder assembled by the build (programs, libraries, data).
QString binDir();
// The source tree, for fixtures kept next to the tests.
QString sourceDir();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// The message of the ECmError an action raises; empty when it raises none.
QString errorOf(const std::function<void()> &action);

// A column element of a mapping file with the children given in pairs of
// element name and text; only the children given are written.
QString column(const QStringList &children);
// A whole mapping document in UTF-8 around the given children of the root.
QByteArray document(const QString &children);

// ---------------------------------------------------------------- parameterised suites

// A case's own name as it may stand in a test name: letters and digits kept,
// every other character (and an empty name) made '_'.
std::string caseNameText(const std::string &name);
inline std::string caseNameText(const QString &name) {
    return caseNameText(name.toStdString());
}
inline std::string caseNameText(const char *name) {
    return caseNameText(std::string(name ? name : ""));
}
// A case's name as it is, for printing.
inline std::string caseText(const std::string &name) {
    return name;
}
inline std::string caseText(const QString &name) {
    return name.toStdString();
}
inline std::string caseText(const char *name) {
    return name ? name : "";
}

// The name generator of a parameterised suite: the case's own name, read from
// its Name member or from the member given, made fit for a test name.
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, ValuesIn(Cases), testsupport::CaseName());
//   INSTANTIATE_TEST_SUITE_P(Lists, BarTest, ValuesIn(Lists),
//                            testsupport::CaseNameBy(&TListCase::ListName));
// Two cases of one suite must not share a name (GoogleTest refuses to run them).
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        return caseNameText(info.param.Name);
    }
};
template <typename Case, typename Field> auto CaseNameBy(Field Case::*member) {
    return [member](const ::testing::TestParamInfo<Case> &info) {
        return caseNameText(info.param.*member);
    };
}

} // namespace testsupport

// Prints a case by its name (or the member given), so that test listings and
// failure messages show the case instead of its bytes. Put it next to the case
// type, in the same namespace.
#define PRINT_CASE_BY(Type, Member)                                                                \
    [[maybe_unused]] inline void PrintTo(const Type &value, std::ostream *os) {                    \
        *os << ::testsupport::caseText(value.Member);                                              \
    }
#define PRINT_CASE_BY_NAME(Type) PRINT_CASE_BY(Type, Name)
