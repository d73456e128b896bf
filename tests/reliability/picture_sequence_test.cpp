// Downloaded pictures come one after the other into one long-running process, so what one picture
// leaves in freed memory is there when the next is decoded. A JPEG whose scan names a Huffman table
// it never defined must be refused, not decoded with whatever the previous picture left behind.
//
// The pictures under tests/reliability/pictures were found by the fuzz target fuzz_picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/net/picture_decoder.h"

namespace rb {
namespace {

std::string Read(const std::string& name) {
    std::ifstream in(std::filesystem::path(RB_PICTURES) / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// JPEG is refused outright now; these files once crashed the decoder after a readable picture.
TEST(DownloadedPictures, AScanWithAnUndefinedTableIsRefusedWhateverCameBefore) {
    const std::string defined = Read("baseline_tables_defined.jpg");
    const std::string undefined = Read("scan_uses_undefined_table.jpg");
    ASSERT_FALSE(defined.empty());
    ASSERT_FALSE(undefined.empty());
    // The first is a readable picture; it leaves its tables in the decoder's freed state, and its
    // pixels are freed too, as a view drops a picture it replaced.
    for (int round = 0; round < 3; ++round) {
        std::string why;
        {
            Picture pic;
            EXPECT_FALSE(DecodePicture(defined, {}, pic, &why));
        }
        Picture next;
        EXPECT_FALSE(DecodePicture(undefined, {}, next, &why)) << "round " << round;
        EXPECT_FALSE(why.empty());
    }
}

// Found by fuzz_picture once the pixel data was inflated ahead of the decoder: a chunk after the
// end chunk, whose length runs past the file, was read too. Nothing past the end chunk is read now
// (the sanitizer build would report the read).
TEST(DownloadedPictures, NothingAfterTheEndChunkIsRead) {
    const std::string bytes = Read("chunk_after_end_claims_more_than_file.png");
    ASSERT_FALSE(bytes.empty());
    Picture pic;
    std::string why;
    DecodePicture(bytes, {}, pic, &why);
    PictureLimits tight;
    tight.maxSide = 64;
    tight.maxPixels = 1024;
    DecodePicture(bytes, tight, pic, &why);
}

}  // namespace
}  // namespace rb
