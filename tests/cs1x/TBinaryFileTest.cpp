// The typed binary file: what it writes, what it reads back, and every failure text.

#include "SampleTables.h"

#include "cs1x/EInOutError.h"
#include "cs1x/TBinaryFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace cs1x;
using testsupport::ScratchDir;

namespace {

using Bytes = std::vector<BYTE>;

// The empty braces make a default istreambuf_iterator, which marks the end of the stream, so the
// vector takes everything up to the end of the file. A file that cannot be opened gives an empty
// vector, which then fails the comparison in the caller.
Bytes readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// FAIL returns from this helper only, so the calling test goes on with its next check. An
// exception of another type is not caught here and ends the whole test as a failure.
void expectInOutError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        FAIL() << "expected: " << message;
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace

TEST(TBinaryFile, WritesTheLayoutAndReadsItBack) {
    ScratchDir dir;
    const std::string name = dir.file("t.bin");
    {
        // The writer lives in a block of its own, because the length header is complete only after
        // the file is closed. Reading the bytes back while f still exists could miss it.
        TBinaryFile f(name, BinaryFileMode::Write);
        f.WriteString("AB");
        f.WriteInteger(-2);
        f.WriteByte(0x7F);
        f.WriteLongInt(0x01020304);
        const Bytes array{9, 8, 7};
        // The second argument is the lower bound. Three elements from 5 give an upper bound of 5 +
        // 3 - 1 = 7, and both bounds go in front of the data.
        f.WriteByteArray(array, 5);
        f.WriteBlock(Bytes{0xAA, 0xBB});
        f.WriteString("");
    }
    // The total counts its own four bytes: 4 + 3 + 2 + 1 + 4 + 7 + 2 + 1 = 24. Numbers are stored
    // with the low byte first.
    const Bytes expected{24,   0,    0,    0,             // total length
                         2,    'A',  'B',                 // string
                         0xFE, 0xFF,                      // -2
                         0x7F,                            // byte
                         0x04, 0x03, 0x02, 0x01,          // long
                         5,    0,    7,    0,    9, 8, 7, // Lo 5, Hi 7, three bytes
                         0xAA, 0xBB,                      // block
                         0};                              // empty string
    EXPECT_EQ(readAll(name), expected);

    TBinaryFile f(name, BinaryFileMode::Read);
    EXPECT_EQ(f.FileLength(), 24);
    EXPECT_EQ(f.ReadString(), "AB");
    EXPECT_EQ(f.ReadInteger(), -2);
    EXPECT_EQ(f.ReadByte(), 0x7F);
    EXPECT_EQ(f.ReadLongInt(), 0x01020304);
    // One byte longer than the stored array: the elements land from index 0, not from the stored
    // lower bound 5, and the last byte is still 0.
    Bytes buffer(4, 0);
    f.ReadByteArray(buffer);
    EXPECT_EQ(buffer, (Bytes{9, 8, 7, 0}));
    // A block carries no length in the file, so the size of the buffer decides how many bytes are
    // read.
    Bytes block(2, 0);
    f.ReadBlock(block);
    EXPECT_EQ(block, (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(f.ReadString(), "");
    // The reads above have used up all 24 bytes, so one more must fail.
    expectInOutError([&] { f.ReadByte(); }, "Could not read from " + name);
}

TEST(TBinaryFile, ByteArrayBounds) {
    ScratchDir dir;
    const std::string name = dir.file("a.bin");
    struct Case {
        std::int16_t lo, hi;
        bool fits;
    };
    // A 44-byte buffer (last index 43): Hi - Lo up to 43 fits; Hi = Lo - 1 is an empty array;
    // a reversed range does not fit.
    for (const Case c : {Case{0, 43, true}, Case{0, 44, false}, Case{10, 53, true},
                         Case{5, 4, true}, Case{5, 3, false}, Case{0, -32768, false}}) {
        {
            TBinaryFile f(name, BinaryFileMode::Write);
            // Two integers followed by raw bytes have the same layout as WriteByteArray gives, but
            // allow bounds that no real array has. Sixty data bytes are more than any case needs,
            // so a refusal comes from the bounds and not from the end of the file.
            f.WriteInteger(c.lo);
            f.WriteInteger(c.hi);
            f.WriteBlock(Bytes(60, 0x42));
        }
        TBinaryFile f(name, BinaryFileMode::Read);
        std::array<BYTE, 44> buffer{};
        if (c.fits) {
            EXPECT_NO_THROW(f.ReadByteArray(buffer)) << c.lo << ".." << c.hi;
            // For 10..53 this is 44, the full buffer; for 5..4 it is 0, and nothing is copied.
            const int n = c.hi - c.lo + 1;
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x42), n);
            // The position counts the length header: 4 bytes of header, 4 of bounds, then the
            // data, so 10..53 ends at 52.
            EXPECT_EQ(f.Position(), 4 + 4 + n);
        } else {
            expectInOutError([&] { f.ReadByteArray(buffer); }, "ReadByteArray: Wrong Format.");
        }
    }
}

TEST(TBinaryFile, FailureTexts) {
    ScratchDir dir;
    const std::string missing = dir.file("missing.bin");
    expectInOutError([&] { TBinaryFile f(missing, BinaryFileMode::Read); },
                     "Could not open " + missing + " for reading");

    const std::string noDir = dir.file("no/such/dir/x.bin");
    expectInOutError([&] { TBinaryFile f(noDir, BinaryFileMode::Write); },
                     "Could not open " + noDir + " for writing");

    const std::string wrongLength = dir.file("length.bin");
    // The header claims 9 bytes but the file has 8, so the constructor already refuses it.
    writeAll(wrongLength, Bytes{9, 0, 0, 0, 1, 2, 3, 4});
    expectInOutError([&] { TBinaryFile f(wrongLength, BinaryFileMode::Read); },
                     "Length-check failed: corrupt " + wrongLength);

    const std::string stub = dir.file("stub.bin");
    // Two bytes cannot hold the four-byte header, so the read error comes before any comparison of
    // lengths.
    writeAll(stub, Bytes{2, 0});
    expectInOutError([&] { TBinaryFile f(stub, BinaryFileMode::Read); },
                     "Could not read from " + stub);

    const std::string cut = dir.file("cut.bin");
    // The header is right, so opening succeeds; the string then claims five characters where only
    // two follow.
    writeAll(cut, Bytes{7, 0, 0, 0, 5, 'a', 'b'});
    TBinaryFile f(cut, BinaryFileMode::Read);
    expectInOutError([&] { f.ReadString(); }, "Could not read from " + cut);

    // A full device: the length header cannot be written at close.
    if (std::ifstream("/dev/full")) {
        TBinaryFile full("/dev/full", BinaryFileMode::Write);
        full.WriteBlock(Bytes(100, 1));
        // Close is called directly so that its exception can be caught and its text compared.
        expectInOutError([&] { full.Close(); }, "Could not write into /dev/full");
    }
    const std::string longString = dir.file("long.bin");
    TBinaryFile w(longString, BinaryFileMode::Write);
    // The length prefix of a string is one byte, so 256 is the first length it cannot express.
    expectInOutError([&] { w.WriteString(std::string(256, 'x')); },
                     "Could not write into " + longString);
}
