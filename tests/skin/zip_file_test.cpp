/*
 * Checks the ZIP reader on its own and then as a source of skins. The archives are mostly
 * assembled byte by byte, so a test can give an entry header fields that disagree with its data,
 * and one test takes its archives from the zip command instead. Reader tests write an archive,
 * open it and step through it with next_entry, whose empty name marks the end of the listing. Skin
 * tests compile a small skin, pack it under various names and look at whether load accepts the
 * archive.
 */
#include "skin/zip_file.h"

#include <gtest/gtest.h>

#include "skin/properties.h"
#include "tests/skin/skin_fixture.h"

namespace {

// The data is written unchanged either way: the deflated flag alters only the method and size
// fields of the header.
struct Entry {
    std::string name;
    std::string data;
    bool deflated = false;  // stored with differing sizes, as a compressed entry is
};

// Appends the low bytes of v, least significant first, so 0xABCDEF in 3 bytes becomes EF CD AB.
void le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Local headers only, as the reader reads them (no central directory needed).
std::vector<uint8_t> archive(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    for (const Entry& e : entries) {
        le(out, 0x04034B50, 4);
        le(out, 20, 2);                  // version needed
        le(out, 0, 2);                   // flags
        le(out, e.deflated ? 8 : 0, 2);  // method
        le(out, 0, 4);                   // time, date
        le(out, 0, 4);                   // CRC-32 (never checked)
        le(out, static_cast<uint32_t>(e.data.size()), 4);
        // The 17 extra bytes make the two sizes differ: "xyz" is written as 3 packed and 20
        // unpacked.
        le(out, static_cast<uint32_t>(e.data.size() + (e.deflated ? 17 : 0)), 4);
        le(out, static_cast<uint32_t>(e.name.size()), 2);
        // This is the length of the filler written after the name. A reader that leaves it out of
        // its sum starts the data 3 bytes early.
        le(out, 3, 2);  // extra field
        out.insert(out.end(), e.name.begin(), e.name.end());
        le(out, 0xABCDEF, 3);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

class Zip : public skin_test::SkinFixture {};

TEST_F(Zip, ListsStoredEntriesUntilACompressedOne) {
    std::wstring path = write("a.zip", archive({{"first.txt", "hello"},
                                                {"dir/second.bin", "0123456789"},
                                                {"third.skin", "xyz", true},
                                                {"fourth.txt", "late"}}));
    liba::ZipFile zip(path);
    EXPECT_EQ(zip.next_entry(), L"first.txt");
    EXPECT_EQ(zip.get_size(), 5u);
    char buf[16] = {};
    EXPECT_EQ(zip.read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "hel");
    EXPECT_EQ(zip.tell(), 3u);
    // At most what is left of the entry.
    EXPECT_EQ(zip.read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(zip.read(buf, 16), 0);

    EXPECT_EQ(zip.next_entry(), L"dir/second.bin");
    // Skipping 4 and reading 2 leaves the position at 6 of 10, so the skip of 100 below can move
    // only 4.
    EXPECT_EQ(zip.skip(4), 4);
    EXPECT_EQ(zip.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "45");
    EXPECT_EQ(zip.skip(100), 4);
    EXPECT_EQ(zip.tell(), 10u);
    EXPECT_TRUE(zip.seek(1));
    EXPECT_EQ(zip.read(buf, 1), 1);
    EXPECT_EQ(buf[0], '1');
    EXPECT_FALSE(zip.seek(11));
    EXPECT_EQ(zip.write("x", 1), 0);

    EXPECT_EQ(zip.next_entry(), L"");
    EXPECT_EQ(zip.next_entry(), L"");  // the listing stays ended
}

TEST_F(Zip, DamagedOrForeignFilesOfferNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto truncated = archive({{"a.txt", "data"}});
    // The fixed part of a local header is 30 bytes, so the cut at 20 falls inside the packed size
    // field.
    truncated.resize(20);
    const Case cases[] = {
        {"empty file", {}},
        {"not an archive", std::vector<uint8_t>(600, 'x')},
        {"header cut short", truncated},
        {"an entry without a name", archive({{"", "data"}, {"b.skin", "x"}})},
    };
    for (const Case& c : cases) {
        liba::ZipFile zip(write("f.zip", c.bytes));
        EXPECT_EQ(zip.next_entry(), L"") << c.what;
        EXPECT_EQ(zip.get_size(), 0u);
    }
    liba::ZipFile none(skin_test::wide(dir_ / "missing.zip"));
    EXPECT_EQ(none.next_entry(), L"");
}

TEST_F(Zip, AnEntryWhoseEndWrapsTheOffsetDoesNotRestartTheListing) {
    // Sizes that carry the next header past 4 GiB back to offset 0 would offer the first entry
    // again and again; the skin loader lists entries until the listing ends.
    auto bytes = archive({{"a.skin", "x"}});
    const uint32_t data_start = 30 + 6 + 3;
    // Data starts at 30 + 6 + 3 = 39, and 39 + (2^32 - 39) is 0 in 32-bit arithmetic.
    const uint32_t wrapping = 0u - data_start;
    // Offsets 18 and 22 hold the packed and unpacked sizes. Both get the same value, so the entry
    // still looks stored.
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = static_cast<uint8_t>(wrapping >> (8 * i));
        bytes[22 + i] = static_cast<uint8_t>(wrapping >> (8 * i));
    }
    liba::ZipFile zip(write("wrap.zip", bytes));
    int offered = 0;
    // The bound of 4 turns an endless listing into a failure instead of a hang.
    for (int i = 0; i < 4 && !zip.next_entry().empty(); ++i)
        ++offered;
    EXPECT_LE(offered, 1) << "the same entry came back";
    EXPECT_EQ(zip.next_entry(), L"");
}

const char* kSkin = "skin \"Metronome_1.0\"\npicture play\nform Main {\n  int Value = 7\n}\n";

TEST_F(Zip, ASkinEntryIsFoundByItsExtensionInAnyCase) {
    pictures({"play.bmp"});
    auto bytes = skin_test::compile(kSkin);
    std::string skin(bytes.begin(), bytes.end());
    std::wstring path =
        write("pack.zip", archive({{"readme.txt", "not a skin"}, {"Skins/BLUE.SKIN", skin}}));
    auto& impl = load(path, {240, 320}, {240, 266});
    ASSERT_TRUE(impl.is_valid());
    EXPECT_EQ(get_form_int(props_, L"Main", L"Value", 0), 7);
    EXPECT_TRUE(skinner::skin_suits_device(path, L"Metronome_1.0", {240, 320}, {{240, 266}, true}));
    // A ".skin" folder name or a name ending in "skin" without the dot is not a skin entry.
    std::wstring odd = write("odd.zip", archive({{"a.skin/readme", skin}, {"xskin", skin}}));
    // Both entries hold valid skin bytes, so only their names can make the load fail.
    EXPECT_FALSE(load(odd, {240, 320}, {240, 266}).is_valid());
}

// A compressed skin ends the listing and the path is read as a plain file, which is no skin.
TEST_F(Zip, ACompressedSkinFallsBackToThePlainFile) {
    pictures({"play.bmp"});
    auto bytes = skin_test::compile(kSkin);
    std::wstring path = write(
        "packed.zip", archive({{"Blue.skin", std::string(bytes.begin(), bytes.end()), true}}));
    EXPECT_FALSE(load(path, {240, 320}, {240, 266}).is_valid());
    EXPECT_FALSE(skinner::skin_suits_device(path, L"", {240, 320}, {{240, 266}, true}));
}

TEST_F(Zip, ArchivesMadeByZip) {
    pictures({"play.bmp"});
    skin("Test.skin", kSkin);
    write_text("readme.txt", "Blue skin\n");
    // The cd affects only the shell that std::system starts. Option -0 stores and -9 compresses;
    // zip stores what it cannot shrink, so the last check relies on the skin being compressible.
    std::string cmd = "cd '" + dir_.string() +
                      "' && zip -q -0 stored.zip readme.txt Test.skin && " +
                      "zip -q -9 deflated.zip Test.skin";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::wstring stored = skin_test::wide(dir_ / "stored.zip");
    ASSERT_TRUE(load(stored, {240, 320}, {240, 266}).is_valid());
    EXPECT_EQ(get_form_int(props_, L"Main", L"Value", 0), 7);
    EXPECT_FALSE(load(skin_test::wide(dir_ / "deflated.zip"), {240, 320}, {240, 266}).is_valid());
}

}  // namespace
