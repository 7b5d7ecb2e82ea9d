/*
 * Opens folders, disc images and packages made as fixtures and compares what they list and deliver
 * with plain folders on disk. The helpers turn a source into a map from path to content, with the
 * error text in place of the content where extraction fails, so one comparison covers names, bytes
 * and failures. The other tests use damaged or looping structures and check that reading ends with
 * the right message. Damage to a directory or file table is expected when the source is opened,
 * and damage to a single member only when that member is extracted.
 */
#include <map>

#include "launcher/sources/disc_image.h"
#include "launcher/sources/source.h"
#include "launcher/sources/stfs.h"
#include "support/files.h"
#include "tests/launcher/release_rig.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using Files = std::map<std::string, std::string>;

Files ReadFolder(const fs::path& folder) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Keys are relative to the folder, which makes them comparable with the paths that a source
    // lists.
    if (entry.is_regular_file()) files[entry.path().lexically_relative(folder)] = Content(entry);
  }
  return files;
}

// The file's bytes, or the error.
std::string Extracted(Source& source, const Entry& entry) {
  std::string bytes;
  std::string error;
  const Sink sink = [&](std::span<const uint8_t> piece) {
    bytes.append(piece.begin(), piece.end());
    return true;
  };
  // On failure the pieces received so far are dropped and only the error is returned.
  return source.Extract(entry, sink, error) ? bytes : error;
}

Files ExtractAll(Source& source) {
  Files files;
  for (const Entry& entry : source.entries()) files[entry.path] = Extracted(source, entry);
  return files;
}

std::vector<std::string> Paths(const Source& source) {
  std::vector<std::string> paths;
  for (const Entry& entry : source.entries()) paths.push_back(entry.path);
  return paths;
}

std::unique_ptr<Source> OpenPackage(const fs::path& file, std::string& error) {
  return OpenStfs(OpenFileBlob(file, error), error);
}

TEST(Sources, FoldersAndImagesAtEveryVolumePositionGiveTheSameSortedFiles) {
  const Files expected = ReadFolder(Fixture("tree"));
  ASSERT_EQ(expected.size(), 123u);
  for (const char* name : {"tree", "tree/", "tree_0.iso", "tree_2080000.iso", "tree_FD90000.iso",
                           "tree_18300000.iso"}) {
    SCOPED_TRACE(name);
    std::string error;
    const auto source = OpenSource(Fixture(name), error);
    ASSERT_TRUE(source) << error;
    EXPECT_TRUE(ExtractAll(*source) == expected);
    EXPECT_TRUE(std::ranges::is_sorted(Paths(*source)));
    // Find ignores case and returns a pointer to the source's own entry, not to a copy. The two
    // lines below show its limits: a backslash is no separator, and a trailing blank is not
    // ignored.
    EXPECT_EQ(source->Find("AUDIO/A.BIN"), &source->entries().front());
    EXPECT_FALSE(source->Find("Audio\\a.bin"));
    EXPECT_FALSE(source->Find("default.xex "));
  }
}

// These are the accepted sides of limits whose other sides are refused in the next test: 32 nested
// folders pass and 33 do not, and the name_end and file_end images come in the same pairs.
TEST(Sources, OddButHarmlessDirectoryTablesAreRead) {
  std::string deep;
  for (int i = 0; i < 32; ++i) deep += "d/";
  const std::map<std::string, std::vector<std::string>> cases = {{"stray_links.iso", {"aa", "bb"}},
                                                                 {"filler.iso", {}},
                                                                 {"name_end_0.iso", {"ab"}},
                                                                 {"file_end_0.iso", {"last"}},
                                                                 {"depth_32.iso", {deep + "f"}}};
  for (const auto& [name, paths] : cases) {
    std::string error;
    const auto source = OpenSource(Fixture(name), error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(Paths(*source), paths) << name;
  }
}

TEST(Sources, WhatIsNoSoundDiscIsRefused) {
  const auto error_of = [](const char* name) {
    std::string error;
    EXPECT_FALSE(OpenSource(Fixture(name), error));
    return error;
  };
  for (const char* name :
       {"name_end_1.iso", "file_end_1.iso", "depth_33.iso", "refer_twice.iso", "vast.iso"}) {
    EXPECT_EQ(error_of(name),
              Fixture(name).string() + ": the disc's directory tables are damaged.");
  }
  EXPECT_EQ(error_of("title_update"),
            FIXTURES "/title_update is not an Xbox 360 disc image (no XDVDFS volume found).");
  EXPECT_EQ(error_of("absent"), "Could not open " FIXTURES "/absent: No such file or directory");
}

// Adds up what is read through it.
class CountingBlob final : public Blob {
 public:
  // The count lives in the caller because the blob itself is moved into the code under test.
  CountingBlob(std::unique_ptr<Blob> blob, uint64_t& read_bytes)
      : blob_(std::move(blob)), read_bytes_(read_bytes) {}
  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    // Counts what is asked for, before the read, so failed reads are included.
    read_bytes_ += buffer.size();
    return blob_->Read(offset, buffer);
  }
  uint64_t Size() const override { return blob_->Size(); }

 private:
  std::unique_ptr<Blob> blob_;
  uint64_t& read_bytes_;
};

// Each of 32 tables names the next twice: walked naively, the last one is read 2^32 times. The
// listing's own limit would end that too, but only after hundreds of thousands of table reads.
TEST(Sources, TablesThatReferToEachOtherAreReadNoMoreThanTheImageHolds) {
  std::string error;
  uint64_t read_bytes = 0;
  const fs::path image = Fixture("refer_twice.iso");
  auto blob = std::make_unique<CountingBlob>(OpenFileBlob(image, error), read_bytes);
  EXPECT_FALSE(MountDiscImage(std::move(blob), "disc", error));
  EXPECT_EQ(error, "disc: the disc's directory tables are damaged.");
  // Reading each table once cannot take more than the whole image, so this bound leaves no room
  // for repeated walks.
  EXPECT_LE(read_bytes, fs::file_size(image));
}

TEST(Sources, FilesThatShrankAfterListingFailToRead) {
  const sarn::test::TempFolder temp;
  fs::copy_file(Fixture("tree_0.iso"), temp / "disc.iso");
  std::string error;
  // Both sources have to be opened before the file shrinks, so that their entries still hold the
  // old size.
  const auto image = OpenSource(temp / "disc.iso", error);
  const auto folder = OpenSource(temp.path(), error);
  fs::resize_file(temp / "disc.iso", 70000);
  const std::string path = temp / "disc.iso";
  EXPECT_EQ(Extracted(*image, *image->Find("default.xex")),
            "Read error in " + path + " (default.xex)");
  EXPECT_EQ(Extracted(*folder, folder->entries()[0]), "Read error in " + path);
}

TEST(Sources, ASliceEndsWhereItsFileDoes) {
  std::string error;
  const auto image = OpenSource(Fixture("tree_FD90000.iso"), error);
  const auto slice = image->OpenBlob(*image->Find("default.xex"), error);
  std::vector<uint8_t> bytes(10);
  // The file has 5000 bytes: ten from 4990 end exactly there, and ten from 4991 would go one past.
  ASSERT_TRUE(slice->Read(4990, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            Content(Fixture("tree/default.xex")).substr(4990));
  EXPECT_FALSE(slice->Read(4991, bytes));
  // The offset plus 10 wraps around to 5, which a plain comparison of the sum with the size would
  // let through.
  EXPECT_FALSE(slice->Read(UINT64_MAX - 4, bytes));
}

TEST(Sources, ARefusingSinkStopsEverySourceAndKeepsItsOwnMessage) {
  std::string error;
  const std::pair<std::shared_ptr<Source>, const char*> cases[] = {
      {OpenSource(Fixture("disc2"), error), "xbox360b.pqz"},
      {OpenSource(Fixture("disc2.iso"), error), "xbox360b.pqz"},
      {OpenPackage(Fixture("members_1.pkg"), error), "a/b/chained"}};
  for (const auto& [source, path] : cases) {
    int pieces = 0;
    error = "the sink's";
    // Counts the piece and then refuses it, since the raised count is not below zero. A count of 1
    // afterwards shows that nothing more was delivered.
    EXPECT_FALSE(source->Extract(*source->Find(path), [&](auto) { return ++pieces < 0; }, error));
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(error, "the sink's");
  }
}

// Both packages hold the same members, so a single folder serves as the expected result for both
// spacings.
TEST(Packages, RunsAndChainsAreFollowedPastHashTablesOfBothSpacings) {
  for (const char* name : {"members_1.pkg", "members_2.pkg"}) {
    std::string error;
    EXPECT_TRUE(IsStfsPackage(*OpenFileBlob(Fixture(name), error)));
    const auto package = OpenPackage(Fixture(name), error);
    ASSERT_TRUE(package) << error;
    EXPECT_TRUE(ExtractAll(*package) == ReadFolder(Fixture("members"))) << name;
    // A package's members can be extracted but not opened as a blob.
    EXPECT_FALSE(package->OpenBlob(package->entries()[0], error));
  }
}

// Bad records are still listed, and the good one beside them can be read in full. The record whose
// parents form a loop gets a path of 63 folders and its name, which shows where the climb is cut
// off.
TEST(Packages, DamagedRecordsFailAloneAndParentLoopsEnd) {
  std::string error;
  const auto package = OpenPackage(Fixture("odd_records.pkg"), error);
  ASSERT_TRUE(package) << error;
  std::string looped;
  for (int i = 0; i < 63; ++i) looped += "o/";
  EXPECT_THAT(Paths(*package), ElementsAre("good", "truncated", "outside", looped + "x"));
  Files files = ExtractAll(*package);
  EXPECT_EQ(files["good"].size(), 5000u);
  EXPECT_EQ(files["truncated"], "Package file truncated is truncated.");
  EXPECT_EQ(files["outside"], "Read error in package file outside");
}

TEST(Packages, AChainThatComesBackToABlockIsDamage) {
  std::string error;
  const auto package = OpenPackage(Fixture("looping_member.pkg"), error);
  ASSERT_TRUE(package) << error;
  uint64_t delivered = 0;
  const Sink count = [&](std::span<const uint8_t> piece) {
    delivered += piece.size();
    return true;
  };
  EXPECT_FALSE(package->Extract(*package->Find("looping"), count, error));
  EXPECT_EQ(error, "Package file looping is damaged.");
  // That is 16384 bytes. The blocks before the repeat have already reached the sink when the
  // damage is found, so a caller must not treat delivered data as a complete file.
  EXPECT_EQ(delivered, 4 * 4096u) << "blocks 6, 7, 8 and 5, and not 6 again";
}

// The limit is inclusive: a member that claims exactly the size of the package file is still
// listed.
TEST(Packages, AMemberMayClaimNoMoreThanThePackageHolds) {
  std::string error;
  const auto package = OpenPackage(Fixture("whole_package_member.pkg"), error);
  ASSERT_TRUE(package) << error;
  EXPECT_EQ(package->Find("claims")->size, fs::file_size(Fixture("whole_package_member.pkg")));
}

// Each of these fails on opening, before there are members to list. The message tells a file that
// is no package from one whose file table cannot be read or makes no sense.
TEST(Packages, WhatIsNoSoundPackageIsRefused) {
  const std::map<std::string, std::string> cases = {
      {"expected.txt", "The file is too small to be an Xbox 360 package."},
      {"disc1.iso", "The file is not an Xbox 360 package (STFS)."},
      {"looping_table.pkg", "Read error in the package's file table."},
      {"table_block_chained_to_itself.pkg", "The package's file table is damaged."},
      {"endless_paths.pkg", "The package's file table is damaged."},
      {"huge_header.pkg", "Read error in the package's file table."},
      {"huge_member.pkg", "The package's file table is damaged."},
      {"beyond_the_package.pkg", "The package's file table is damaged."}};
  for (const auto& [name, message] : cases) {
    std::string error;
    EXPECT_FALSE(OpenPackage(Fixture(name), error)) << name;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace loader
