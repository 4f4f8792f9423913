// Program and bank files: round trips, the layout on disk, every refusal with its message, the
// overwrite and write-protection checks, and saves that fail without harming the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "PresetTestSupport.h"
#include "presets/PresetsFileManager.h"

using namespace testsupport;

namespace {

// Exact texts a refused read must show, compared with the scripted Messages.
constexpr const char* kInvalidProgram = "The file is not a valid ZUL-5 program!";
constexpr const char* kInvalidBank = "The file is not a valid ZUL-5 bank!";

// The two file kinds as the tests build them by hand, independently of the writer.
struct TKind {
  const char* Name;
  std::string Signature;
  std::size_t SignatureField;
  std::size_t HeaderSize;
  std::size_t DataSize;
  const char* InvalidMessage;
};

// Lets gtest print a parameter by its name in test names and failures.
void PrintTo(const TKind& Kind, std::ostream* Stream) { *Stream << Kind.Name; }

// Program: 20 + 51 = 71 bytes of text, one spare byte at offset 71 and the length at 72..75,
// giving 76. Bank: 25 + 51 = 76 bytes, with the length at 76..79, giving 80.
const TKind kProgram{"program", "Quelvorn Patch File", 20, 76, 212, kInvalidProgram};
const TKind kBank{"bank", "Quelvorn Patch Bank File", 25, 80, 3392, kInvalidBank};

// compress2 is used so the level can be chosen. The buffer is sized with compressBound, then
// shrunk to the length zlib reports.
TBytes Compress(const TBytes& Data, int Level = 9) {
  uLongf length = compressBound(static_cast<uLong>(Data.size()));
  TBytes body(length);
  EXPECT_EQ(compress2(body.data(), &length, Data.data(), static_cast<uLong>(Data.size()), Level), Z_OK);
  body.resize(length);
  return body;
}

TBytes Inflate(const TBytes& Body, std::size_t Size) {
  // The 16 spare bytes let a stream that inflates slightly past Size still succeed. An over-long
  // body then shows up in the comparison, not as a zlib error.
  TBytes data(Size + 16);
  uLongf length = static_cast<uLongf>(data.size());
  EXPECT_EQ(uncompress(data.data(), &length, Body.data(), static_cast<uLong>(Body.size())), Z_OK);
  data.resize(length);
  return data;
}

// Little-endian: byte i takes bits 8i..8i+7 of the value. It goes through uint32 first, so -1
// writes FF FF FF FF.
void PutInt32(TBytes& Bytes, std::size_t Offset, std::int32_t Value) {
  for (int i = 0; i < 4; ++i)
    Bytes[Offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Value) >> (8 * i));
}

// Inverse of PutInt32; for example, the bytes D4 00 00 00 read as 212.
std::int32_t GetInt32(const TBytes& Bytes, std::size_t Offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Bytes[Offset + i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Header (signature, product, length) followed by Body.
TBytes BuildFile(const TKind& Kind, const TBytes& Body, const std::string& Product = "ZUL-5",
                 const std::string& Signature = "") {
  // The header starts zeroed, so unwritten signature and product bytes act as terminating zeros. A
  // text as long as its field is cut to the field and keeps no terminator.
  TBytes file(Kind.HeaderSize, 0);
  // An empty Signature argument means the kind's own signature.
  const std::string signature = Signature.empty() ? Kind.Signature : Signature;
  std::copy_n(signature.begin(), std::min(signature.size(), Kind.SignatureField), file.begin());
  std::copy_n(Product.begin(), std::min<std::size_t>(Product.size(), 51),
              file.begin() + static_cast<std::ptrdiff_t>(Kind.SignatureField));
  // The length always records the body as given. Cases that add or drop bytes after building
  // therefore leave a mismatched length.
  PutInt32(file, Kind.HeaderSize - 4, static_cast<std::int32_t>(Body.size()));
  file.insert(file.end(), Body.begin(), Body.end());
  return file;
}

class TPresetFilesTest : public ::testing::Test {
 protected:
  bool Read(const TKind& Kind, const std::string& FileName, TBytes& Data) {
    // The destination is filled with 0xA5 first, so a test can see whether a refused read wrote
    // into it.
    Data.assign(Kind.DataSize, 0xA5);
    // The kind is chosen by DataSize, and the vector is viewed as the fixed-size array the manager
    // takes, so Data must hold exactly that many bytes.
    if (Kind.DataSize == TPresetsFileManager::kProgramSize)
      return FManager.ReadProgramFile(FileName, *reinterpret_cast<std::uint8_t(*)[212]>(Data.data()));
    return FManager.ReadBankFile(FileName, *reinterpret_cast<std::uint8_t(*)[3392]>(Data.data()));
  }

  bool Write(const TKind& Kind, const std::string& FileName, const TBytes& Data) {
    // Same dispatch for writes; Data must hold exactly DataSize bytes.
    if (Kind.DataSize == TPresetsFileManager::kProgramSize)
      return FManager.WriteProgramFile(FileName, *reinterpret_cast<const std::uint8_t(*)[212]>(Data.data()));
    return FManager.WriteBankFile(FileName, *reinterpret_cast<const std::uint8_t(*)[3392]>(Data.data()));
  }

  // Sorted names of everything in the temporary folder, used to show that no temporary file is
  // left behind.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempFolder FFolder;
  // Declared before FManager, so the manager's messages and questions reach this script.
  TScriptedDialogs FDialogs;
  TPresetsFileManager FManager;
};

class TPresetKindTest : public TPresetFilesTest, public ::testing::WithParamInterface<TKind> {};

TEST_P(TPresetKindTest, SavedFileHasTheDocumentedLayoutAndLoadsBackByteForByte) {
  const TKind& kind = GetParam();
  // A fixed seed gives the same bytes on every run.
  const TBytes data = RandomBytes(kind.DataSize, 7);
  const std::string fileName = FFolder.File("saved");
  ASSERT_TRUE(Write(kind, fileName, data));

  const TBytes file = ReadBytes(fileName);
  ASSERT_GT(file.size(), kind.HeaderSize);
  TBytes expectedSignature(kind.Signature.begin(), kind.Signature.end());
  expectedSignature.resize(kind.SignatureField, 0);
  EXPECT_TRUE(std::equal(expectedSignature.begin(), expectedSignature.end(), file.begin()));
  TBytes expectedProduct{'Z', 'U', 'L', '-', '5'};
  expectedProduct.resize(51, 0);
  EXPECT_TRUE(std::equal(expectedProduct.begin(), expectedProduct.end(),
                         file.begin() + static_cast<std::ptrdiff_t>(kind.SignatureField)));
  // Only the program header has a byte between product and length; it must be zero.
  if (kind.HeaderSize == 76) {
    EXPECT_EQ(file[71], 0) << "alignment byte";
  }
  // The length equals the number of bytes after the header, so nothing follows the body.
  EXPECT_EQ(GetInt32(file, kind.HeaderSize - 4), static_cast<std::int32_t>(file.size() - kind.HeaderSize));
  const TBytes body(file.begin() + static_cast<std::ptrdiff_t>(kind.HeaderSize), file.end());
  // FLEVEL of the zlib header: 3 = the maximum compression levels (9).
  EXPECT_EQ(body[1] >> 6, 3);
  // Inflating the body restores the record exactly.
  EXPECT_EQ(Inflate(body, kind.DataSize), data);

  TBytes loaded;
  ASSERT_TRUE(Read(kind, fileName, loaded));
  EXPECT_EQ(loaded, data);
  EXPECT_TRUE(FDialogs.Messages.empty());
  EXPECT_TRUE(FDialogs.Questions.empty());
  // Only the target name remains after the write.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"saved"}) << "no temporary file left";
}

TEST_P(TPresetKindTest, FileWrittenByHandWithAnyCompressionLevelLoads) {
  const TKind& kind = GetParam();
  const TBytes data = RandomBytes(kind.DataSize, 11);
  // Level 0 writes stored blocks and 6 is zlib's default, so the reader must accept any FLEVEL
  // bits and any level.
  for (int level : {0, 1, 6, 9}) {
    WriteBytes(FFolder.File("hand"), BuildFile(kind, Compress(data, level)));
    TBytes loaded;
    EXPECT_TRUE(Read(kind, FFolder.File("hand"), loaded)) << "level " << level;
    EXPECT_EQ(loaded, data);
  }
}

TEST_P(TPresetKindTest, MissingFileOrFolderIsNotFound) {
  const TKind& kind = GetParam();
  // A name that does not exist and the folder itself are both reported as not found.
  for (const std::string& name : {FFolder.File("absent.qvp"), FFolder.Path().string()}) {
    FDialogs.Messages.clear();
    TBytes data;
    EXPECT_FALSE(Read(kind, name, data));
    EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{"File not found!"});
    // On failure the destination keeps its 0xA5 fill.
    EXPECT_EQ(data, TBytes(kind.DataSize, 0xA5));
  }
}

// A refused file: how to spoil a valid file image.
struct TRefusal {
  const char* Name;
  // Builds the spoiled file image from the kind and the record data.
  std::function<TBytes(const TKind&, const TBytes& Data)> Build;
};

// Uses the default level 9, the same level the checked layout expects from the writer.
TBytes ValidFile(const TKind& Kind, const TBytes& Data) { return BuildFile(Kind, Compress(Data)); }

const TRefusal kRefusals[] = {
    {"wrong signature", [](const TKind& k, const TBytes& d) {
       // Flipping bit 0x20 changes the case of the fourth signature byte.
       TBytes f = ValidFile(k, d); f[3] ^= 0x20; return f; }},
    {"signature without terminating zero", [](const TKind& k, const TBytes& d) {
       // The last byte of the signature field must be zero; here it is overwritten.
       TBytes f = ValidFile(k, d); f[k.SignatureField - 1] = 'X'; return f; }},
    {"product with extra characters", [](const TKind& k, const TBytes& d) {
       return BuildFile(k, Compress(d), "ZUL-5 Pro"); }},
    {"product in other case", [](const TKind& k, const TBytes& d) {
       return BuildFile(k, Compress(d), "zul-5"); }},
    {"product of 51 characters", [](const TKind& k, const TBytes& d) {
       // 5 + 46 = 51 characters fill the whole product field, leaving no terminating zero.
       return BuildFile(k, Compress(d), "ZUL-5" + std::string(46, 'x')); }},
    {"one extra byte", [](const TKind& k, const TBytes& d) {
       // The file is now one byte longer than the header plus the stated length.
       TBytes f = ValidFile(k, d); f.push_back(0); return f; }},
    {"one byte missing", [](const TKind& k, const TBytes& d) {
       TBytes f = ValidFile(k, d); f.pop_back(); return f; }},
    {"negative body length", [](const TKind& k, const TBytes& d) {
       TBytes f = ValidFile(k, d); PutInt32(f, k.HeaderSize - 4, -1); return f; }},
    {"absurd body length", [](const TKind& k, const TBytes& d) {
       // 0x7FFFFFFF is far larger than the real body, so the length cannot match the file.
       TBytes f = ValidFile(k, d); PutInt32(f, k.HeaderSize - 4, 0x7FFFFFFF); return f; }},
    {"shorter than the header", [](const TKind& k, const TBytes& d) {
       // One byte short of the header, so the length field itself is incomplete.
       TBytes f = ValidFile(k, d); f.resize(k.HeaderSize - 1); return f; }},
    {"empty file", [](const TKind&, const TBytes&) { return TBytes{}; }},
    {"header only, empty body", [](const TKind& k, const TBytes&) { return BuildFile(k, {}); }},
    {"damaged body", [](const TKind& k, const TBytes& d) {
       // One byte early in the body and one inside the trailing checksum are flipped. The length
       // still matches, so only the stream check can refuse the file.
       TBytes f = ValidFile(k, d); f[k.HeaderSize + 10] ^= 0xFF; f[f.size() - 2] ^= 0xFF; return f; }},
    {"body cut short (length adjusted)", [](const TKind& k, const TBytes& d) {
       // The length is adjusted to the halved body, so only the stream itself is truncated.
       TBytes body = Compress(d); body.resize(body.size() / 2); return BuildFile(k, body); }},
    {"body one record byte too short", [](const TKind& k, const TBytes& d) {
       // A valid stream that inflates to DataSize - 1 bytes; only the inflated size is wrong.
       return BuildFile(k, Compress(TBytes(d.begin(), d.end() - 1))); }},
    {"body one record byte too long", [](const TKind& k, const TBytes& d) {
       TBytes longer = d; longer.push_back(1); return BuildFile(k, Compress(longer)); }},
    {"garbage after the stream inside the body", [](const TKind& k, const TBytes& d) {
       // The stray zero byte is counted in the length, so it sits inside the body after a complete
       // stream.
       TBytes body = Compress(d); body.push_back(0); return BuildFile(k, body); }},
    {"other kind's header", [](const TKind& k, const TBytes& d) {
       // A valid file of the other kind, read with this kind's reader.
       return ValidFile(k.HeaderSize == 76 ? kBank : kProgram, d); }},
};

TEST_P(TPresetKindTest, RefusedFilesShowTheMessageAndChangeNothing) {
  const TKind& kind = GetParam();
  const TBytes data = RandomBytes(kind.DataSize, 3);
  for (const TRefusal& refusal : kRefusals) {
    // Names the failing case in any failure message.
    SCOPED_TRACE(refusal.Name);
    FDialogs.Messages.clear();
    WriteBytes(FFolder.File("refused"), refusal.Build(kind, data));
    TBytes loaded;
    EXPECT_FALSE(Read(kind, FFolder.File("refused"), loaded));
    // Each refusal shows this kind's message exactly once.
    EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{kind.InvalidMessage});
    EXPECT_EQ(loaded, TBytes(kind.DataSize, 0xA5)) << "destination must stay untouched";
  }
}

// Cancel returns false with no message and the old bytes intact. Yes replaces the file, so the
// question is asked twice in all.
TEST_P(TPresetKindTest, OverwriteAskedAndOnlyYesReplacesTheFile) {
  const TKind& kind = GetParam();
  const std::string fileName = FFolder.File("existing");
  const TBytes oldContents{'o', 'l', 'd'};

  WriteBytes(fileName, oldContents);
  FDialogs.Answers = {TQuestionAnswer::Cancel};
  EXPECT_FALSE(Write(kind, fileName, RandomBytes(kind.DataSize, 1)));
  EXPECT_EQ(ReadBytes(fileName), oldContents);
  EXPECT_TRUE(FDialogs.Messages.empty());

  FDialogs.Answers = {TQuestionAnswer::Yes};
  const TBytes data = RandomBytes(kind.DataSize, 2);
  EXPECT_TRUE(Write(kind, fileName, data));
  EXPECT_EQ(FDialogs.Questions, std::vector<std::string>(2, "Do you want to overwrite the existing file?"));
  // The old file had three bytes, so an exact match with the hand-built file shows none of them
  // survive.
  EXPECT_EQ(ReadBytes(fileName), ValidFile(kind, data)) << "only the new header and body";
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"existing"});
}

// Answers is empty, so an overwrite question would also fail the test through the script's
// ADD_FAILURE.
TEST_P(TPresetKindTest, WriteProtectedFileIsRefusedBeforeAnyQuestion) {
  const TKind& kind = GetParam();
  const std::string fileName = FFolder.File("protected");
  const TBytes oldContents{'o', 'l', 'd'};
  WriteBytes(fileName, oldContents);
  // The owner's write bit is the read-only attribute (root could still write the file).
  std::filesystem::permissions(fileName, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);

  EXPECT_FALSE(Write(kind, fileName, RandomBytes(kind.DataSize, 1)));
  EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{"The selected file is write protected!"});
  EXPECT_TRUE(FDialogs.Questions.empty());
  EXPECT_EQ(ReadBytes(fileName), oldContents);
}

// 246 + 4 = 250 characters. The failure comes after the Yes answer, and the old file must keep its
// bytes with nothing else left beside it.
TEST_P(TPresetKindTest, FailedSaveReportsAndLeavesTheOldFileIntact) {
  const TKind& kind = GetParam();
  // A name of 250 characters is valid, but the temporary file beside it would need a longer one.
  const std::string fileName = FFolder.File(std::string(246, 'n') + ".qvp");
  const TBytes oldContents{'o', 'l', 'd'};
  WriteBytes(fileName, oldContents);
  ASSERT_EQ(ReadBytes(fileName), oldContents);
  FDialogs.Answers = {TQuestionAnswer::Yes};

  EXPECT_FALSE(Write(kind, fileName, RandomBytes(kind.DataSize, 1)));
  EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{"The file could not be saved!"});
  EXPECT_EQ(ReadBytes(fileName), oldContents);
  // The single entry is the old file; no partial temporary file remains.
  EXPECT_EQ(FolderEntries().size(), 1U);
}

TEST_P(TPresetKindTest, SaveIntoMissingFolderReportsAndCreatesNothing) {
  const TKind& kind = GetParam();
  // The folder "gone" does not exist, so the write fails and nothing is created.
  EXPECT_FALSE(Write(kind, FFolder.File("gone/file.qvb"), RandomBytes(kind.DataSize, 1)));
  EXPECT_EQ(FDialogs.Messages, std::vector<std::string>{"The file could not be saved!"});
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_P(TPresetKindTest, SaveKeepsThePermissionsOfTheReplacedFile) {
  const TKind& kind = GetParam();
  const std::string fileName = FFolder.File("shared");
  WriteBytes(fileName, {1});
  // These bits make up mode 0664. After the replacing save, the file at that name must carry the
  // same bits.
  const auto permissions = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                           std::filesystem::perms::others_read;
  std::filesystem::permissions(fileName, permissions);
  FDialogs.Answers = {TQuestionAnswer::Yes};
  ASSERT_TRUE(Write(kind, fileName, RandomBytes(kind.DataSize, 1)));
  EXPECT_EQ(std::filesystem::status(fileName).permissions(), permissions);
}

// Runs every TEST_P once per kind, with test names ending in "program" and "bank".
INSTANTIATE_TEST_SUITE_P(Kinds, TPresetKindTest, ::testing::Values(kProgram, kBank),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Each file gets the other kind's extension, yet both writes succeed. Both cross reads are refused
// with the reader's own message, in call order, so the header decides, not the name.
TEST_F(TPresetFilesTest, ProgramFileLoadedAsBankAndBankAsProgramAreRefused) {
  const std::string programFile = FFolder.File("p.qvb");
  const std::string bankFile = FFolder.File("b.qvp");
  ASSERT_TRUE(Write(kProgram, programFile, RandomBytes(212, 1)));
  ASSERT_TRUE(Write(kBank, bankFile, RandomBytes(3392, 1)));
  TBytes data;
  EXPECT_FALSE(Read(kBank, programFile, data));
  EXPECT_FALSE(Read(kProgram, bankFile, data));
  EXPECT_EQ(FDialogs.Messages, (std::vector<std::string>{kInvalidBank, kInvalidProgram}));
}

}  // namespace
