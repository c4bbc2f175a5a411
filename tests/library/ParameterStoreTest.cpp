// The parameters of the search by sound as the library keeps them, with a reader of the test's
// own: a parameter whose value differs for every performance (as the name does), over more
// than one row of performances, answers every query exactly (checked against the values
// themselves); a reading of the parameters that is interrupted (the program ends in the
// middle) leaves what it read, and the next one reads only the rest.

#include "cs1x/PerformanceData.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using library::Library;
using library::ParameterCondition;
using library::Source;
using Op = ParameterCondition::Op;

// A performance named "P<n>" with program n % 128.
cs1x::TPerformanceImage performance(int n) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string name = "P" + std::to_string(n) + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(name[i]);
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = static_cast<BYTE>(n % 128);
    return p;
}

int numberOf(const cs1x::TPerformanceImage& image) {
    return std::atoi(library::PerformanceName(image).c_str() + 1);
}

// The test's parameters: the name (another for each), the program, and a level that shows
// "+n" or the text "Off".
std::vector<library::ShownValue> shown(const cs1x::TPerformanceImage& image) {
    const int program = cs1x::dataByte(image.layer(1), cs1x::LayerProgram);
    const int level = program % 10;
    return {{"Name", library::PerformanceName(image)},
            {"Program", std::to_string(program)},
            {"Level", level == 0 ? "Off" : "+" + std::to_string(level)}};
}

ParameterCondition condition(const char* name, Op op, const std::string& value) {
    ParameterCondition c;
    c.name = name;
    c.op = op;
    c.value = value;
    char* end = nullptr;
    const std::string digits = !value.empty() && value[0] == '+' ? value.substr(1) : value;
    c.number = std::strtod(digits.c_str(), &end);
    c.numeric = !digits.empty() && end && *end == '\0';
    return c;
}

constexpr int Count = 3000; // more than two rows of performances

class ParameterStoreTest : public ::testing::Test {
protected:
    void fill(Library& into) {
        for (int first = 0; first < Count; first += 128)
            into.InTransaction([&] {
                for (int n = first; n < std::min(Count, first + 128); ++n)
                    into.RecordPerformance(performance(n), Source::Received, "CS1x", n % 128);
            });
    }
    std::string path() const { return dir.filePath("library.db").toStdString(); }
    QTemporaryDir dir;
};

TEST_F(ParameterStoreTest, EveryQueryFindsExactlyThePerformancesWhoseValuesSatisfyIt) {
    Library lib(path());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    lib.SetParameterReader(shown);
    fill(lib);
    ASSERT_EQ(lib.PerformanceCount(), Count);
    EXPECT_EQ(lib.ParametersToRead(), 0);

    struct Row {
        std::vector<ParameterCondition> conditions;
        bool (*holds)(int n);
    };
    const Row rows[] = {
        {{condition("Name", Op::Equal, "P7")}, [](int n) { return n == 7; }},
        {{condition("Name", Op::Equal, "p2999")}, [](int n) { return n == 2999; }},
        {{condition("Name", Op::Equal, "P1300")}, [](int n) { return n == 1300; }},
        {{condition("Name", Op::NotEqual, "P1")}, [](int n) { return n != 1; }},
        {{condition("Program", Op::Less, "3")}, [](int n) { return n % 128 < 3; }},
        {{condition("Program", Op::GreaterEqual, "120"), condition("Name", Op::NotEqual, "P120")},
         [](int n) { return n % 128 >= 120 && n != 120; }},
        {{condition("Level", Op::Equal, "off")}, [](int n) { return n % 128 % 10 == 0; }},
        {{condition("Level", Op::NotEqual, "4")}, [](int n) { return n % 128 % 10 != 4; }},
        {{condition("Level", Op::Equal, "+4"), condition("Program", Op::Greater, "100")},
         [](int n) { return n % 128 % 10 == 4 && n % 128 > 100; }},
        {{condition("Level", Op::Greater, "8"), condition("Level", Op::Less, "3")},
         [](int) { return false; }},
        {{condition("Colour", Op::Equal, "Red")}, [](int) { return false; }},
    };
    const std::vector<std::int64_t> all = lib.FindPerformances({});
    ASSERT_EQ(all.size(), std::size_t(Count));
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        std::vector<std::int64_t> expected;
        for (std::int64_t id : all)
            if (rows[r].holds(numberOf(library::ImageOf(lib.Performance(id)->data))))
                expected.push_back(id);
        EXPECT_EQ(lib.FindPerformances({}, rows[r].conditions), expected) << "row " << r;
    }
    // With the name filter beside it.
    EXPECT_EQ(
        lib.FindPerformances({"P29"}, std::vector{condition("Program", Op::Equal, "45")}),
        (std::vector<std::int64_t>{
            lib.PerformanceByHash(library::ContentHash(library::DataOf(performance(2989))))->id}));
}

TEST_F(ParameterStoreTest, AnInterruptedReadingLeavesWhatItReadAndTheNextReadsTheRest) {
    {
        Library lib(path());
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        fill(lib); // without a reader: nothing read
        ASSERT_EQ(lib.ParametersToRead(), Count);
    }
    // The program ends while reading the 1000th.
    EXPECT_EXIT(
        {
            Library lib(path());
            int calls = 0;
            lib.SetParameterReader([&calls](const cs1x::TPerformanceImage& image) {
                if (++calls == 1000)
                    std::_Exit(3);
                return shown(image);
            });
        },
        ::testing::ExitedWithCode(3), "");
    Library lib(path());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    const std::int64_t left = lib.ParametersToRead();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, Count - 256) << "read in lots, each kept";
    int calls = 0;
    lib.SetParameterReader([&calls](const cs1x::TPerformanceImage& image) {
        ++calls;
        return shown(image);
    });
    EXPECT_EQ(calls, left) << "none read twice";
    EXPECT_EQ(lib.ParametersToRead(), 0);
    EXPECT_EQ(lib.FindPerformances({}, std::vector{condition("Program", Op::Equal, "5")}).size(),
              std::size_t(Count / 128 + (Count % 128 > 5)));
}

} // namespace
