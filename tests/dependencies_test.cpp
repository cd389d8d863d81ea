// The third-party libraries the system links: each one linked into a Windows executable and used once.
#include <gtest/gtest.h>

#include <json/json.h>
#include <png.h>
#include <sqlite3.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

// Packs 10000 bytes at level 8 and unpacks them again; the packed size must come out below the
// input size and the text unchanged.
TEST(Dependencies, ZlibRoundTripAtLevel8) {
  std::string text(10000, 'a');
  // Every seventh letter varies, so the input is not one long run: index 7 becomes 'h', and index
  // 28 becomes 'c' because 28 % 26 is 2.
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  // The worst-case packed size, so compress2 cannot run out of room. It is the capacity going in
  // and the real length coming out.
  uLongf packed_size = compressBound(text.size());
  std::vector<Bytef> packed(packed_size);
  ASSERT_EQ(compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 8), Z_OK);
  EXPECT_LT(packed_size, text.size());
  std::string back(text.size(), '\0');
  uLongf back_size = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size, packed.data(), packed_size), Z_OK);
  EXPECT_EQ(back, text);
}

TEST(Dependencies, SqliteInMemoryDatabase) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // Closes the database also when a later assertion leaves the test early.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db, "create table t(a text); insert into t values('ligação');", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select a from t", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ligação");
  // The statement must be finalized before the guard runs, since sqlite3_close refuses a
  // connection that still has one.
  sqlite3_finalize(st);
}

TEST(Dependencies, JsonParse) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::string text = R"({"command":"call","args":[1,2,3]})";
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
  EXPECT_EQ(root["command"].asString(), "call");
  EXPECT_EQ(root["args"].size(), 3u);
}

namespace {
struct PngMemory {
  std::vector<unsigned char> bytes;
};
// libpng hands over the file in several pieces, so each is appended to what came before.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* mem = static_cast<PngMemory*>(png_get_io_ptr(png));
  mem->bytes.insert(mem->bytes.end(), data, data + length);
}
// An explicit flush is given because libpng's default one would treat the PngMemory pointer as a
// FILE*.
void NoFlush(png_structp) {}
}  // namespace

TEST(Dependencies, PngWriteThenRead) {
  PngMemory mem;
  {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error inside libpng jumps back here with a non-zero value, which fails the assertion.
    ASSERT_FALSE(setjmp(png_jmpbuf(png)));
    png_set_write_fn(png, &mem, WriteToMemory, NoFlush);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    unsigned char rows[2][8] = {{255, 0, 0, 255, 0, 255, 0, 128}, {0, 0, 255, 255, 1, 2, 3, 4}};
    for (auto& row : rows) png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, mem.bytes.data(), mem.bytes.size()));
  // Set between begin and finish, so the RGBA pixels are converted: the first, 255, 0, 0, 255, is
  // read back as 0, 0, 255, 255.
  image.format = PNG_FORMAT_BGRA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // A stride of 0 means tightly packed rows: 2 x 2 pixels of 4 bytes give 16 bytes, the last at
  // index 15.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(pixels[0], 0);   // blue
  EXPECT_EQ(pixels[2], 255); // red
  EXPECT_EQ(pixels[15], 4);  // alpha of the last pixel
}
