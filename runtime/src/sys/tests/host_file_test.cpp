#include "runtime/src/sys/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/testing/temp_folder.h"

namespace recomp {
namespace {

TEST(HostFile, SetEndCutsOrExtendsWithZeros) {
  const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  HostFile longer = ten;
  guest_file_set_end(longer, 16);
  EXPECT_EQ(std::get<std::vector<uint8_t>>(longer),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(guest_file_size(longer), 16u);
  HostFile shorter = ten;
  guest_file_set_end(shorter, 4);
  EXPECT_EQ(std::get<std::vector<uint8_t>>(shorter), (std::vector<uint8_t>{1, 2, 3, 4}));

  testing::TempFolder folder;
  const auto path = folder.write("f", "0123456789");
  HostFile file = HostFd(open(path.c_str(), O_RDWR | O_CLOEXEC));
  EXPECT_EQ(guest_file_size(file), 10u);
  guest_file_set_end(file, 16);
  EXPECT_EQ(guest_file_size(file), 16u);
  guest_file_set_end(file, 4);
  EXPECT_EQ(guest_file_size(file), 4u);
  EXPECT_EQ(testing::read_text_file(path), "0123");
  EXPECT_EQ(guest_file_size(HostFile(HostFd(-1))), 0u);
}

}  // namespace
}  // namespace recomp
