#include "engine/core/searchpath/tests/search_guest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/files/search_records.h"
#include "engine/core/searchpath/searchpath.h"
#include "engine/core/variables/variables.h"
#include "engine/globals.h"
#include "engine/utilities/zip/zip.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

namespace rt = recomp::testing;
using Crt = crt::api<crt::EngineCrt>;

// The routines of other folders, at their engine addresses.
constexpr uint32_t kApplyStartupSettingsAt = 0x42d5e0;
constexpr uint32_t kCopyStringAt = 0x42d740;
constexpr uint32_t kBuildOsPathAt = 0x42fcd0;
constexpr uint32_t kConvertPathSeparatorsAt = 0x42fd50;
constexpr uint32_t kCreatePathAt = 0x42fd80;
constexpr uint32_t kCloseFileAt = 0x42ffa0;
constexpr uint32_t kOpenFileForWriteAt = 0x430020;
constexpr uint32_t kOpenFileForAppendUncheckedAt = 0x430100;
constexpr uint32_t kOpenFileForReadAt = 0x4302c0;
constexpr uint32_t kWriteToFileAt = 0x430b00;
constexpr uint32_t kAllocateGeneralMemoryAt = 0x4392e0;
constexpr uint32_t kFreeMemoryAt = 0x438de0;
constexpr uint32_t kInitByteOrderAt = 0x43d540;
constexpr uint32_t kGetDiscDataPathAt = 0x458050;
constexpr uint32_t kGetDefaultBaseFolderAt = 0x4580b0;
constexpr uint32_t kListOsFolderAt = 0x4581b0;
constexpr uint32_t kFreeOsFolderListAt = 0x458360;

// The engine texts these routines read, with the tests' wording; each fits before the next
// known address (checked below).
const std::pair<uint32_t, const char*> kTexts[] = {
    {kStringNumberFormat, "%d"},
    {kArchiveChecksumFormat, "%i "},
    {kRestrictedFoldersName, "fsrestrict"},
    {kFileSystemNotStartedText, "file system not started"},
    {kNoOpenArchiveEntryFormat, "%s is not open"},
    {kFreeNullFileText, "free: null block"},
    {kGameFilePathFormat, "%s/%s"},
    {kWriteFailedFormat, "cannot write %s\n"},
    {kWriteNullArgumentText, "write: null argument"},
    {kOpenHandleFormat, "%i %s\n"},
    {kSearchFolderFormat, "%s %s\n"},
    {kArchiveOnPureListText, "pure\n"},
    {kArchiveOffPureListText, "not pure\n"},
    {kSearchArchiveFormat, "%s %i\n"},
    {kSearchPathHeading, "path:\n"},
    {kReferenceFileUsageText, "usage: fileref <name>\n"},
    {kBrowseOsFolderName, "browseos"},
    {kBrowseFolderName, "browse"},
    {kBrowseOsFolderLeaf, "here"},
    {kReferenceFileCommandName, "fileref"},
    {kChangeFolderCommandName, "cd"},
    {kListFolderCommandName, "ls"},
    {kSearchPathCommandName, "path"},
    {kRequiredFileMissingText, "no required file"},
    {kRequiredFileName, "req.cfg"},
    {kDefaultGameFolder, "base"},
    {kDiscCopyName, "fscopy"},
    {kSecondGameFolderName, "fsgame"},
    {kBasePathName, "basepath"},
    {kDiscPathName, "cdpath"},
    {kFileSystemReadyText, "fs ready\n"},
    {kFileDebugName, "fsdebug"},
    {kFileSystemStartText, "fs start\n"},
    {kArchiveExtension, ".arc"},
    {kFileDateFormat, "%d/%d/%d %d:%02d%c"},
    {kDeleteFileFormat, "delete %s\n"},
};
// Known addresses just after some of the texts above.
const uint32_t kNeighbours[] = {0x4df4d8, 0x4e56e4, 0x4e5810};

std::string replaced(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

bool same_path_name(std::string a, std::string b) {
  auto fold = [](std::string s) {
    for (char& ch : s) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      if (ch == '\\' || ch == ':') ch = '/';
    }
    return s;
  };
  return fold(std::move(a)) == fold(std::move(b));
}

int32_t bucket_of(const std::string& name) {
  int32_t hash = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char ch = name[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    if (ch == '.') break;
    if (ch == '\\') ch = '/';
    hash += static_cast<int8_t>(ch) * static_cast<int32_t>(i + 119);
  }
  return hash & 1023;
}

}  // namespace

void zip_in(const fs::path& folder, const std::string& arguments) { rt::must_run(folder, "zip -q " + arguments); }

SearchGuest::SearchGuest() {
  fs::create_directories(game());
  runtime.folder = game().native();

  stand_in_whole_files();

  std::vector<uint32_t> known;
  for (const auto& [address, t] : kTexts) known.push_back(address);
  known.insert(known.end(), std::begin(kNeighbours), std::end(kNeighbours));
  std::sort(known.begin(), known.end());
  for (const auto& [address, t] : kTexts) {
    const auto next = std::upper_bound(known.begin(), known.end(), address);
    if (next != known.end() && address + std::strlen(t) + 1 > *next)
      throw std::logic_error(std::string("search fixture: the text \"") + t + "\" runs into the next one");
    text(address, t);
  }
  call_c(kInitByteOrderAt);

  path_buffers_ = alloc(256);
  // (root, game folder, name): root, then the game folder and name with '/' turned to '\'.
  stub_at(kBuildOsPathAt, [this](CpuContext& g) {
    const std::string inner = replaced(text_at(arg(g, 2)) + "/" + text_at(arg(g, 3)), '/', '\\');
    const uint32_t out = path_buffers_ + 128 * path_selector_;
    path_selector_ ^= 1;
    text(out, (text_at(arg(g, 1)) + "/" + inner).substr(0, 127));
    g.eax = out;
    ret(g);
  });
  stub_at(kConvertPathSeparatorsAt, [this](CpuContext& g) {
    text(arg(g, 1), replaced(text_at(arg(g, 1)), '/', '\\'));
    ret(g);
  });
  stub_at(kCreatePathAt, [this](CpuContext& g) {
    file_calls.push_back("CreatePath: " + text_at(arg(g, 1)));
    ret(g);
  });
  stub_at(kGetDiscDataPathAt, [this](CpuContext& g) {
    g.eax = put_text(disc_path);
    ret(g);
  });
  stub_at(kGetDefaultBaseFolderAt, [this](CpuContext& g) {
    g.eax = put_text(current_folder);
    ret(g);
  });
  stub_at(kApplyStartupSettingsAt, [this](CpuContext& g) {
    const std::string name = text_at(arg(g, 1));
    settings_asked.push_back(name);
    const auto found = startup_settings.find(name);
    if (found != startup_settings.end())
      recomp::call_c<void, kSetConsoleVariable>(g, put_text(name), put_text(found->second));
    ret(g);
  });

  // (folder, extension, &count): "/" lists sub-folders, an empty extension the folder itself, any
  // other the files ending in it; each name a CopyString copy, the list general memory.
  const uint32_t record = alloc(280);
  stub_at(kListOsFolderAt, [this, record](CpuContext& g) {
    const std::string folder = text_at(arg(g, 1));
    const std::string extension = arg(g, 2) == 0 ? "" : text_at(arg(g, 2));
    const bool folders = extension == "/";
    const std::string pattern = folders ? folder + "/*" : extension.empty() ? folder : folder + "/*" + extension;
    std::vector<std::string> names;
    const int32_t search = Crt::findfirst(g, put_text(pattern.substr(0, 127)), record);
    if (search != -1) {
      do {
        if (((r32(g, record) & 0x10) != 0) == folders && names.size() < 4095) names.push_back(text_at(record + 20));
      } while (Crt::findnext(g, search, record) != -1);
      Crt::findclose(g, search);
    }
    if (listing_reversed) std::reverse(names.begin(), names.end());
    w32(g, arg(g, 3), static_cast<uint32_t>(names.size()));
    uint32_t list = 0;
    if (!names.empty()) {
      const auto n = static_cast<uint32_t>(names.size());
      list = recomp::call_c<uint32_t>(g, kAllocateGeneralMemoryAt, (n + 1) * 4);
      for (uint32_t i = 0; i < n; ++i)
        w32(g, list + 4 * i, recomp::call_c<uint32_t>(g, kCopyStringAt, put_text(names[i])));
      w32(g, list + 4 * n, 0);
    }
    g.eax = list;
    ret(g);
  });
  stub_at(kFreeOsFolderListAt, [](CpuContext& g) {
    const uint32_t list = arg(g, 1);
    if (list != 0) {
      for (uint32_t p = list; r32(g, p) != 0; p += 4) recomp::call_c(g, kFreeMemoryAt, r32(g, p));
      recomp::call_c(g, kFreeMemoryAt, list);
    }
    ret(g);
  });

  // The handle layer, recorded.
  for (const auto& [address, name] : {std::pair{kOpenFileForWriteAt, "OpenFileForWrite"},
                                      {kOpenFileForAppendUncheckedAt, "OpenFileForAppendUnchecked"}})
    stub_at(address, [this, name](CpuContext& g) {
      file_calls.push_back(std::string(name) + ": " + text_at(arg(g, 1)));
      g.eax = static_cast<uint32_t>(open_answer);
      ret(g);
    });
  stub_at(kWriteToFileAt, [this](CpuContext& g) {
    const auto* bytes = reinterpret_cast<const char*>(guest_span(g, arg(g, 1), arg(g, 2)));
    file_calls.push_back("WriteToFile: " + std::string(bytes, arg(g, 2)) + " to " + std::to_string(arg(g, 3)));
    g.eax = arg(g, 2);
    ret(g);
  });
  stub_at(kCloseFileAt, [this](CpuContext& g) {
    file_calls.push_back("CloseFile: " + std::to_string(arg(g, 1)));
    ret(g);
  });
  stub_at(kOpenFileForReadAt, [this](CpuContext& g) {
    file_calls.push_back("OpenFileForRead: " + text_at(arg(g, 1)) + " " + std::to_string(arg(g, 3)) + " " +
                         std::to_string(arg(g, 4)));
    w32(g, arg(g, 2), static_cast<uint32_t>(open_answer));
    g.eax = open_answer == 0 ? static_cast<uint32_t>(-1) : 10;
    ret(g);
  });
}

void SearchGuest::start(const std::string& game_folder) {
  call_c(static_cast<uint32_t>(kStartFileSystem.address), put_text(game_folder));
}

std::vector<uint32_t> SearchGuest::archives() {
  std::vector<uint32_t> out;
  for (uint32_t e = r32(c, kSearchPathHead); e != 0; e = r32(c, e + SearchPathEntry::kNext))
    if (r32(c, e + SearchPathEntry::kArchive) != 0) out.push_back(r32(c, e + SearchPathEntry::kArchive));
  return out;
}

std::vector<std::string> SearchGuest::search_path() {
  std::vector<std::string> out;
  for (uint32_t e = r32(c, kSearchPathHead); e != 0 && out.size() < 5000; e = r32(c, e + SearchPathEntry::kNext)) {
    const uint32_t archive = r32(c, e + SearchPathEntry::kArchive);
    const uint32_t folder = r32(c, e + SearchPathEntry::kFolder);
    if (archive != 0)
      out.push_back("archive " + text_at(archive + ArchiveRecord::kOsPath));
    else
      out.push_back("folder " + text_at(folder + SearchFolder::kBasePath) + " " +
                    text_at(folder + SearchFolder::kGameFolder));
  }
  return out;
}

fs::path SearchGuest::host_path(const std::string& os_path) const {
  const std::string root = "C:\\GAME";
  if (os_path.rfind(root, 0) != 0) throw std::logic_error("not below C:\\GAME: " + os_path);
  return game() / fs::path(replaced(os_path.substr(root.size()), '\\', '/')).relative_path();
}

std::string SearchGuest::read(const std::string& asked) {
  const std::string name = !asked.empty() && (asked[0] == '/' || asked[0] == '\\') ? asked.substr(1) : asked;
  for (uint32_t e = r32(c, kSearchPathHead); e != 0; e = r32(c, e + SearchPathEntry::kNext)) {
    const uint32_t archive = r32(c, e + SearchPathEntry::kArchive);
    if (archive != 0) {
      uint32_t r = r32(c, archive + ArchiveRecord::kBuckets + 4 * static_cast<uint32_t>(bucket_of(name)));
      for (; r != 0; r = r32(c, r + ArchiveFileRecord::kNextInBucket))
        if (same_path_name(text_at(r + ArchiveFileRecord::kName), name)) break;
      if (r == 0) continue;
      // The saved state laid over the archive's reader, its stream kept.
      const uint32_t reader = r32(c, archive + ArchiveRecord::kReader);
      std::memmove(guest_span(c, reader + 4, 124), guest_span(c, r + ArchiveFileRecord::kReaderState + 4, 124), 124);
      EXPECT_EQ((recomp::call_c<int32_t, kOpenCurrentZipEntry>(c, reader)), 0);
      const uint32_t buffer = alloc(4096);
      std::string out;
      for (int32_t got; (got = recomp::call_c<int32_t, kReadCurrentZipEntry>(c, reader, buffer, 4096u)) > 0;)
        out.append(reinterpret_cast<const char*>(guest_span(c, buffer, static_cast<uint32_t>(got))),
                   static_cast<size_t>(got));
      recomp::call_c<int32_t, kCloseCurrentZipEntry>(c, reader);
      return out;
    }
    const uint32_t folder = r32(c, e + SearchPathEntry::kFolder);
    const fs::path file = host_path(text_at(folder + SearchFolder::kBasePath) + "\\" +
                                    text_at(folder + SearchFolder::kGameFolder) + "\\" + name);
    if (fs::is_regular_file(file)) {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return "<absent>";
}

std::vector<std::string> SearchGuest::list(const std::string& folder, const char* extension, int32_t* count) {
  const uint32_t n_at = alloc(4);
  w32(c, n_at, 0xdeadbeef);
  const uint32_t list = call_c<uint32_t>(static_cast<uint32_t>(kListFiles.address), put_text(folder),
                                         extension ? put_text(extension) : 0u, n_at);
  if (count) *count = word(n_at);
  std::vector<std::string> out;
  if (list != 0)
    for (uint32_t p = list; r32(c, p) != 0; p += 4) out.push_back(text_at(r32(c, p)));
  EXPECT_EQ(out.size(), static_cast<size_t>(word(n_at)));
  call_c(static_cast<uint32_t>(kFreeFileList.address), list);
  return out;
}

}  // namespace recomp::engine::testing
