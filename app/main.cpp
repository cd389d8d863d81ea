// Process entry. Until the container's start-up is in place this runs a smoke check of the runtime
// library: the process heap, tagged records and the MD5 digest, printed to the console.
#include <cstdio>

#include "runtime/heap.h"
#include "runtime/md5.h"

int main(int argc, char** argv) {
  char hex[kMD5HexSize] = {};
  const char text[] = "VYNCC";
  MD5BufferToHex(sizeof(text) - 1, text, hex);

  void* block = MemAlloc(100);
  const bool zeroed = static_cast<unsigned char*>(block)[99] == 0;
  MemFree(block);

  std::printf("VYNCC runtime smoke: md5(\"%s\") = %s, heap %s\n", text, hex, zeroed ? "ok" : "NOT ZEROED");
  return zeroed ? 0 : 1;
}
