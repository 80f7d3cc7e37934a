#include "temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace dw::tds::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dw_tds_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace dw::tds::test
