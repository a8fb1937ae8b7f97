// Writing the crash report from the signal handler. Nothing here allocates
// or uses stdio: texts are formatted into a static buffer that is flushed
// with write(2), and memory that may be unmapped is read through a pipe so
// that a bad address fails the read instead of faulting.

#include <dirent.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "crash/BugReportContext.h"
#include "crash/CrashNames.h"

namespace bugreport {
namespace {

// ---- Output -------------------------------------------------------------------------

class Sink {
 public:
  // Resets the buffer as well, so nothing left from an earlier report reaches the new descriptor.
  // The sink does not own the descriptor; writeCrashReport closes it.
  void open(int fd) {
    fd_ = fd;
    used_ = 0;
  }
  // write may accept only part of the buffer, so the loop carries on from the first unwritten
  // byte. An error ends the loop and the rest is discarded, which leaves the buffer usable for
  // further output.
  void flush() {
    std::size_t done = 0;
    while (done < used_) {
      ssize_t n = write(fd_, buf_ + done, used_ - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }
  void put(char c) {
    // Flushing happens only when the next character needs room, so up to a full buffer stays
    // pending until the explicit flush at the end of the report.
    if (used_ == sizeof buf_) flush();
    buf_[used_++] = c;
  }
  void put(const char* s) {
    if (!s) s = "(null)";
    while (*s) put(*s++);
  }
  void put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && s[i]; ++i) put(s[i]);
  }
  // Text padded on the right to `width`.
  void putLeft(const char* s, std::size_t width) {
    std::size_t n = std::strlen(s);
    put(s);
    for (; n < width; ++n) put(' ');
  }
  void putDec(long long v, std::size_t width = 0, bool left = false) {
    char digits[24];
    std::size_t n = 0;
    // Taking the magnitude as unsigned keeps the smallest long long from overflowing.
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) digits[n++] = '-';
    if (!left)
      for (std::size_t i = n; i < width; ++i) put(' ');
    for (std::size_t i = n; i > 0; --i) put(digits[i - 1]);
    if (left)
      for (std::size_t i = n; i < width; ++i) put(' ');
  }
  void putUDec(unsigned long long u, std::size_t minDigits = 1) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    for (std::size_t i = n; i < minDigits; ++i) put('0');
    for (std::size_t i = n; i > 0; --i) put(digits[i - 1]);
  }
  // As printf's "%#0<width>llx" (zeroPad) or "%#<width>llx".
  void putHex(unsigned long long v, std::size_t width, bool zeroPad) {
    // The width includes the "0x" prefix, and zeros go between prefix and digits: 0x1000 with
    // width 10 and zeroPad gives "0x00001000". Zero gets no prefix, as with printf, so it becomes
    // ten zeros. Values wider than the field are printed in full.
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 0xf];
      v >>= 4;
    } while (v);
    const bool prefix = !(n == 1 && digits[0] == '0');
    const std::size_t len = n + (prefix ? 2 : 0);
    if (!zeroPad)
      for (std::size_t i = len; i < width; ++i) put(' ');
    if (prefix) put("0x");
    if (zeroPad)
      for (std::size_t i = len; i < width; ++i) put('0');
    for (std::size_t i = n; i > 0; --i) put(digits[i - 1]);
  }

 private:
  int fd_ = 1;
  char buf_[4096];
  std::size_t used_ = 0;
};

// The sink, the image table and the scratch buffers below are static, which keeps them off the
// heap and off the interrupted thread's stack. They are shared without locking, so two reports
// must not be written at once.
Sink sink;

// ---- Reading memory that may be unmapped ---------------------------------------------

bool readMemory(std::uintptr_t address, void* out, std::size_t size) {
  Context& ctx = context();
  // The limit of 4096 bytes is what a Linux pipe takes in one atomic write, so a request fits an
  // empty pipe. Callers with larger needs would have to read in pieces.
  if (ctx.probe[0] < 0 || size == 0 || size > 4096 || address == 0) return false;
  // The kernel does the reading here: for an unmapped address, write returns an error instead of
  // raising SIGSEGV in the handler.
  long written = syscall(SYS_write, ctx.probe[1], reinterpret_cast<const void*>(address), size);
  if (written <= 0) return false;
  // Whatever entered the pipe is taken out again, even if it was less than asked for. Leftover
  // bytes would be returned as the start of the next read. A short result counts as failure, and
  // `out` may then be partly filled.
  long got = syscall(SYS_read, ctx.probe[0], out, static_cast<std::size_t>(written));
  return got == static_cast<long>(size);
}

// ---- Loaded images, from the process's own maps ---------------------------------------

struct Image {
  const char* path;
  const char* name;
  std::uint64_t load;
  std::uint64_t size;
  unsigned char buildId[64];
  std::size_t buildIdSize;
  char arch[12];
};

// Fixed capacity, since the handler cannot grow a container. Mappings that would start an image
// beyond it are ignored. The paths live in pathPool, and Image::path and Image::name point into
// it, so they hold until collectImages resets the pool.
constexpr std::size_t kMaxImages = 1024;
Image images[kMaxImages];
std::size_t imageCount = 0;
char pathPool[256 * 1024];
std::size_t poolUsed = 0;

// Copies the path because the caller's line buffer is reused for the next mapping. Returns null
// when the pool cannot hold the text and its terminator.
const char* keepPath(const char* path, std::size_t n) {
  if (poolUsed + n + 1 > sizeof pathPool) return nullptr;
  char* p = pathPool + poolUsed;
  std::memcpy(p, path, n);
  p[n] = '\0';
  poolUsed += n + 1;
  return p;
}

// Advances `s` to the first character that is not a hex digit, so on "1000-2000" it returns 0x1000
// and leaves `s` at the dash.
std::uint64_t parseHex(const char*& s) {
  std::uint64_t v = 0;
  for (;; ++s) {
    char c = *s;
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<unsigned>(c - 'A' + 10);
    else return v;
  }
}

void skipField(const char*& s) {
  while (*s && *s != ' ') ++s;
  while (*s == ' ') ++s;
}

// Reads the ELF header of an image: its machine and its build id.
bool describeElf(Image& image) {
  // Returns false only when the header cannot be read or is not ELF, which makes addMapping drop
  // the entry. Once the magic matches, the image is kept even if no build id can be found.
  Elf64_Ehdr header;
  if (!readMemory(image.load, &header, sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
  // e_machine has the same offset in 32-bit and 64-bit headers, so the architecture is known
  // before the class is checked. The program headers differ in layout, so only 64-bit images go
  // further.
  copyArchName(header.e_machine, image.arch, sizeof image.arch);
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) return true;
  // The load bias: where the lowest loadable segment was put.
  std::uint64_t lowest = ~0ull;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    // The headers are read through memory at load + e_phoff, which works because addMapping passes
    // only mappings that begin at file offset 0.
    if (!readMemory(image.load + header.e_phoff + i * sizeof ph, &ph, sizeof ph)) return true;
    if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr & ~0xfffull;
  }
  if (lowest == ~0ull) return true;
  // A note's p_vaddr is relative to the link address, and the bias converts it to a real one. With
  // a lowest segment at 0x400000 loaded at 0x400000 the bias is 0; with a lowest segment at 0 it
  // equals the load address.
  const std::uint64_t bias = image.load - lowest;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!readMemory(image.load + header.e_phoff + i * sizeof ph, &ph, sizeof ph)) return true;
    if (ph.p_type != PT_NOTE) continue;
    std::uint64_t at = bias + ph.p_vaddr;
    const std::uint64_t end = at + ph.p_memsz;
    while (at + sizeof(Elf64_Nhdr) <= end) {
      Elf64_Nhdr note;
      if (!readMemory(at, &note, sizeof note)) break;
      const std::uint64_t name = at + sizeof note;
      // Name and descriptor are each padded to 4 bytes. A build-id note with a 4-byte name and a
      // 20-byte descriptor therefore takes 12 + 4 + 20 = 36 bytes, and the next note starts right
      // after it.
      const std::uint64_t desc = name + ((note.n_namesz + 3) & ~3u);
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && note.n_descsz > 0 &&
          note.n_descsz <= sizeof image.buildId) {
        char owner[4];
        // The four bytes compared include the terminating NUL of "GNU". The type number alone is
        // not enough, since note types are defined per owner.
        if (readMemory(name, owner, 4) && std::memcmp(owner, "GNU", 4) == 0 &&
            readMemory(desc, image.buildId, note.n_descsz)) {
          image.buildIdSize = note.n_descsz;
          return true;
        }
      }
      at = desc + ((note.n_descsz + 3) & ~3u);
    }
  }
  return true;
}

// Turns the separate mappings of one file into one image. Offset 0 opens an image, and later
// mappings of the same path with other offsets extend it. For 0x1000-0x2000 at offset 0 followed
// by 0x2000-0x5000 at offset 0x1000, the size grows from 0x1000 to 0x4000.
void addMapping(std::uint64_t start, std::uint64_t end, std::uint64_t offset, const char* path, std::size_t n) {
  if (imageCount > 0) {
    Image& last = images[imageCount - 1];
    // Only the latest image is compared, which relies on the mappings of a file following one
    // another in the address-ordered maps list.
    if (offset != 0 && std::strlen(last.path) == n && std::memcmp(last.path, path, n) == 0) {
      if (end > last.load + last.size) last.size = end - last.load;
      return;
    }
  }
  if (offset != 0 || imageCount == kMaxImages) return;
  Image& image = images[imageCount];
  // The slot may hold data from a rejected candidate or an earlier report, so it is cleared before
  // use. An empty arch and a buildIdSize of 0 then mean "not found".
  std::memset(&image, 0, sizeof image);
  image.path = keepPath(path, n);
  if (!image.path) return;
  image.name = image.path;
  for (const char* p = image.path; *p; ++p)
    if (*p == '/') image.name = p + 1;
  image.load = start;
  image.size = end - start;
  // The entry counts only once it proves to be ELF. Otherwise the next candidate reuses the slot,
  // so mapped data files do not appear among the images.
  if (describeElf(image)) ++imageCount;
}

// Must run before frames or images are printed, since both look things up in the table it fills.
// If the maps cannot be opened the table stays empty, and frames are shown as "<unknown-name>".
void collectImages() {
  imageCount = 0;
  poolUsed = 0;
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  static char chunk[8192];
  static char line[4096];
  std::size_t lineLen = 0;
  bool overlong = false;
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      char c = chunk[i];
      if (c != '\n') {
        // A line can span two reads, so it is gathered here character by character. One that does
        // not fit is skipped whole, because a cut path would name the wrong file.
        if (lineLen + 1 < sizeof line) line[lineLen++] = c;
        else overlong = true;
        continue;
      }
      line[lineLen] = '\0';
      if (!overlong) {
        // start-end perms offset dev inode path
        const char* s = line;
        std::uint64_t start = parseHex(s);
        if (*s == '-') ++s;
        std::uint64_t end = parseHex(s);
        while (*s == ' ') ++s;
        skipField(s);  // perms
        std::uint64_t offset = parseHex(s);
        while (*s == ' ') ++s;
        skipField(s);  // dev
        skipField(s);  // inode
        // Anonymous memory has no path and entries such as "[stack]" start with a bracket, so only
        // file mappings pass.
        if (*s == '/') addMapping(start, end, offset, s, std::strlen(s));
      }
      lineLen = 0;
      overlong = false;
    }
  }
  close(fd);
}

// The end address is included and the last match wins. An address that is both the end of one
// image and the start of the next is therefore given to the later one.
const Image* imageFor(std::uint64_t address) {
  const Image* found = nullptr;
  for (std::size_t i = 0; i < imageCount; ++i)
    if (images[i].load <= address && images[i].load + images[i].size >= address) found = &images[i];
  return found;
}

// ---- Frames ----------------------------------------------------------------------------

void frameLine(int number, std::uint64_t address, std::uint64_t shownWithoutImage) {
  // Prints number, image name, address, image start and decimal offset. Address 0x7f0000001234 in
  // an image loaded at 0x7f0000000000 ends in "+ 4660". Outside any image the callers' own address
  // stands in for the start, with offset 0.
  const Image* image = imageFor(address);
  sink.putDec(number, 2, true);
  sink.put(' ');
  sink.putLeft(image ? image->name : "<unknown-name>", 30);
  sink.put(' ');
  sink.putHex(address, 10, true);
  sink.put(' ');
  sink.putHex(image ? image->load : shownWithoutImage, 10, true);
  sink.put(" + ");
  sink.putUDec(image ? address - image->load : 0);
  sink.put('\n');
}

struct Registers {
  std::uint64_t pc = 0;
  std::uint64_t fp = 0;
  bool valid = false;
};

// `valid` stays false for a null context or another architecture, and dumpCrashedFrames then
// prints nothing.
Registers registersOf(const void* machineContext) {
  Registers r;
  if (!machineContext) return r;
  const auto* uc = static_cast<const ucontext_t*>(machineContext);
#if defined(__x86_64__)
  r.pc = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
  r.fp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RBP]);
  r.valid = true;
#elif defined(__aarch64__)
  r.pc = uc->uc_mcontext.pc;
  r.fp = uc->uc_mcontext.regs[29];
  r.valid = true;
#else
  (void)uc;
#endif
  return r;
}

// The crashed thread's frames: the platform's backtrace from the faulting
// instruction on (the handler's own frames dropped); when the faulting
// address is not among them, a walk of the saved frame pointers.
void dumpCrashedFrames(const void* machineContext) {
  const Registers regs = registersOf(machineContext);
  static void* frames[256];
  int count = backtrace(frames, 256);
  int first = -1;
  // backtrace also returns the frames of the handler itself, innermost first. The entry equal to
  // the interrupted pc marks where the crashed code begins.
  for (int i = 0; regs.valid && i < count; ++i)
    if (reinterpret_cast<std::uint64_t>(frames[i]) == regs.pc) {
      first = i;
      break;
    }
  int number = 0;
  if (first >= 0) {
    for (int i = first; i < count; ++i) {
      const auto address = reinterpret_cast<std::uint64_t>(frames[i]);
      frameLine(number++, address, address);
    }
    return;
  }
  if (!regs.valid) return;
  frameLine(number++, regs.pc, regs.pc);
  std::uint64_t fp = regs.fp;
  while (number < 256) {
    std::uint64_t pair[2];
    // On both supported architectures a frame record holds the caller's frame pointer, then the
    // return address. The pointer may be garbage after a crash, so it is read with readMemory, and
    // a failed read ends the walk.
    if (!readMemory(fp, pair, sizeof pair)) break;
    if (pair[0] == 0 || pair[1] == 0) break;
    frameLine(number++, pair[1], pair[1]);
    if (pair[0] <= fp) break;  // frames grow toward higher addresses
    fp = pair[0];
  }
}

void dumpExceptionStack() {
  const Context& ctx = context();
  // The trace ends at the first zero address or at the array's capacity, whichever comes first.
  for (std::size_t i = 0; i < kMaxExceptionFrames && ctx.exceptionStack[i] != 0; ++i)
    frameLine(static_cast<int>(i), ctx.exceptionStack[i], ctx.exceptionStack[i]);
}

// ---- Threads ---------------------------------------------------------------------------

int listThreads(long* tids, int capacity) {
  int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  static char buf[8192];
  int count = 0;
  for (;;) {
    // The raw system call avoids opendir, which allocates. Each call fills the buffer with several
    // variable-length records, and d_reclen leads from one to the next.
    long got = syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buf + at);
      const char* name = entry->d_name;
      // The digit test skips "." and "..". Threads beyond the capacity are left out.
      if (name[0] >= '0' && name[0] <= '9' && count < capacity) {
        long tid = 0;
        for (const char* p = name; *p >= '0' && *p <= '9'; ++p) tid = tid * 10 + (*p - '0');
        tids[count++] = tid;
      }
      at += entry->d_reclen;
    }
  }
  close(fd);
  return count;
}

int dumpThreads(const void* machineContext) {
  // Threads are numbered by their position in the task list, not by thread id. The handler runs on
  // the crashed thread, so its own id identifies the entry to mark.
  static long tids[1024];
  const int count = listThreads(tids, 1024);
  const long self = syscall(SYS_gettid);
  int crashed = -1;
  for (int i = 0; i < count; ++i)
    if (tids[i] == self) {
      crashed = i;
      break;
    }
  sink.put("Crashed Thread: ");
  sink.putDec(crashed);
  sink.put("\n\n");
  for (int i = 0; i < count; ++i) {
    sink.put("Thread ");
    sink.putDec(i);
    sink.put(i == crashed ? " Crashed" : "");
    sink.put(":\n");
    // Another thread's registers cannot be read from inside the process;
    // it is listed without frames.
    if (i == crashed) {
      // With an exception pending, the signal's context shows only where the process was aborted.
      // The stack saved when the exception was found uncaught is more useful, so it takes
      // precedence.
      if (context().exceptionStackPending.load()) dumpExceptionStack();
      else dumpCrashedFrames(machineContext);
    }
    sink.put('\n');
  }
  return crashed;
}

void registerLine(const char* const* names, const std::uint64_t* values, int n) {
  for (int i = 0; i < n; ++i) {
    sink.put("    ");
    // Names are right-aligned to six columns, the length of "rflags". The value width of 18 is
    // "0x" plus 16 digits.
    std::size_t len = std::strlen(names[i]);
    for (; len < 6; ++len) sink.put(' ');
    sink.put(names[i]);
    sink.put(": ");
    sink.putHex(values[i], 18, true);
  }
  sink.put('\n');
}

void dumpThreadState(int crashed, const void* machineContext) {
  sink.put("Thread ");
  sink.putUDec(static_cast<unsigned>(crashed));
#if defined(__x86_64__)
  sink.put(" crashed with X86 Thread State (64-bit):\n");
  if (!machineContext) return;
  const auto& g = static_cast<const ucontext_t*>(machineContext)->uc_mcontext.gregs;
  static const char* const names[] = {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "rbp", "rsp", "r8",
                                      "r9",  "r10", "r11", "r12", "r13", "r14", "r15", "rip", "rflags"};
  const int regs[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP, REG_RSP, REG_R8,
                      REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
  std::uint64_t values[18];
  for (int i = 0; i < 18; ++i) values[i] = static_cast<std::uint64_t>(g[regs[i]]);
  // Four registers per row: 18 values make four full rows and a last one of two, where i is 16.
  for (int i = 0; i < 18; i += 4) registerLine(names + i, values + i, i + 4 <= 18 ? 4 : 18 - i);
#elif defined(__aarch64__)
  sink.put(" crashed with ARM64 Thread State:\n");
  if (!machineContext) return;
  const auto& m = static_cast<const ucontext_t*>(machineContext)->uc_mcontext;
  static const char* const names[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",
                                      "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
                                      "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26",
                                      "x27", "x28", "fp",  "lr",  "sp",  "pc",  "cpsr"};
  std::uint64_t values[34];
  // regs[29] and regs[30] are the frame pointer and link register, so they line up with "fp" and
  // "lr" in the names. The values after them come from separate fields.
  for (int i = 0; i < 31; ++i) values[i] = m.regs[i];
  values[31] = m.sp;
  values[32] = m.pc;
  values[33] = m.pstate;
  for (int i = 0; i < 34; i += 4) registerLine(names + i, values + i, i + 4 <= 34 ? 4 : 34 - i);
#else
  sink.put(" crashed:\n");
  (void)machineContext;
#endif
  sink.put('\n');
}

void dumpImages() {
  const Context& ctx = context();
  sink.put("Binary Images:\n");
  for (std::size_t i = 0; i < imageCount; ++i) {
    const Image& image = images[i];
    sink.putHex(image.load, 10, false);
    sink.put(" - ");
    // The size is exclusive, so one is subtracted to show the last address inside the image.
    sink.putHex(image.load + image.size - 1, 10, false);
    sink.put(' ');
    // A plus sign marks the main executable, found by comparing the mapped path with the one
    // recorded at install time.
    sink.put(std::strcmp(image.path, ctx.executablePath ? ctx.executablePath : "") == 0 ? "+" : " ");
    sink.put(image.name);
    sink.put(' ');
    sink.put(image.arch[0] ? image.arch : "???");
    sink.put(" <");
    // High nibble first, so byte 0xa3 becomes "a3". An image without a build id shows "<>".
    for (std::size_t b = 0; b < image.buildIdSize; ++b) {
      sink.put("0123456789abcdef"[image.buildId[b] >> 4]);
      sink.put("0123456789abcdef"[image.buildId[b] & 0xf]);
    }
    sink.put("> ");
    sink.put(image.path);
    sink.put('\n');
  }
}

// ---- Time ------------------------------------------------------------------------------

struct CivilTime {
  long long year;
  unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
CivilTime civilFrom(long long seconds) {
  // Rounds down for times before 1970 too, so that `rest` is never negative: -1 second gives day
  // -1 and rest 86399, which is 23:59:59.
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long rest = seconds - days * 86400;
  // Shifts the day count to start at 1 March of year 0. With years running from March, the leap
  // day comes last and month lengths follow one formula. 146097 is the number of days in 400
  // years. For second 0, days is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which
  // gives 1 January 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = doy - (153 * mp + 2) / 5 + 1;
  t.month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they need one more.
  t.year = static_cast<long long>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<unsigned>(rest / 3600);
  t.minute = static_cast<unsigned>(rest / 60 % 60);
  t.second = static_cast<unsigned>(rest % 60);
  return t;
}

}  // namespace

void writeCrashReport(int signal, const siginfo_t* info, const void* machineContext) {
  Context& ctx = context();
  collectImages();

  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // The offset stored at install time is added by hand because localtime is not async-signal-safe.
  // A change of offset since then, such as daylight saving, is not reflected.
  const CivilTime t = civilFrom(static_cast<long long>(now.tv_sec) + ctx.utcOffset);

  char name[64];
  formatReportFileName(static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day),
                       static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<int>(t.second), name,
                       sizeof name);

  const char* folder = ctx.reportFolder ? ctx.reportFolder : kEmpty;
  const std::size_t folderLen = std::strlen(folder);
  // When folder and name do not fit together, reportPath keeps its earlier content. Opening the
  // report does not depend on it, since openat uses the descriptor and the bare name.
  if (folderLen + std::strlen(name) < sizeof ctx.reportPath) {
    std::memcpy(ctx.reportPath, folder, folderLen);
    std::memcpy(ctx.reportPath + folderLen, name, std::strlen(name) + 1);
  }
  int fd = ctx.folderFd >= 0 ? openat(ctx.folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
  // Without a usable file the report still goes to standard output.
  sink.open(fd >= 0 ? fd : STDOUT_FILENO);

  if (const char* exception = ctx.exceptionText.load()) {
    sink.put("Objective-C exception:\n");
    sink.put(exception);
    sink.put('\n');
  }
  sink.put("Hardware Model: ");
  sink.put(ctx.hardwareModel);
  sink.put("\nProcess: ");
  sink.put(ctx.processName);
  sink.put(" [");
  sink.putDec(ctx.pid);
  sink.put("]\nPath: ");
  sink.put(ctx.executablePath);
  sink.put("\nIdentifier: ");
  sink.put(ctx.bundleIdentifier);
  sink.put("\nVersion:  ");
  sink.put(ctx.bundleVersion);
  sink.put("\nCode Type: ");
#if defined(__x86_64__)
  sink.put("X86-64 (Native)");
#elif defined(__aarch64__)
  sink.put("ARM-64 (Native)");
#else
  sink.put("Unknown");
#endif
  sink.put("\nParent Process: ");
  sink.put(ctx.parentProcessName);
  sink.put(" [");
  sink.putDec(ctx.ppid);
  sink.put("]\n\nDate/Time: ");
  sink.putDec(t.year);
  sink.put('-');
  sink.putUDec(t.month, 2);
  sink.put('-');
  sink.putUDec(t.day, 2);
  sink.put(' ');
  sink.putUDec(t.hour, 2);
  sink.put(':');
  sink.putUDec(t.minute, 2);
  sink.put(':');
  sink.putUDec(t.second, 2);
  sink.put('.');
  sink.putUDec(static_cast<unsigned long long>(now.tv_nsec / 1000000), 3);
  sink.put(' ');
  const long offset = ctx.utcOffset;
  const long absOffset = offset < 0 ? -offset : offset;
  sink.put(offset < 0 ? '-' : '+');
  // Builds hhmm as one number: 19800 seconds give 5 * 100 + 30 = 530, printed as "+0530". The sign
  // is written separately, so -12600 becomes "-0330".
  sink.putUDec(static_cast<unsigned long long>(absOffset / 3600 * 100 + absOffset / 60 % 60), 4);
  sink.put("\nOS Version: ");
  sink.put(ctx.osVersion);
  sink.put("\nReport Version:  104\n\n");
  if (const char* custom = ctx.customInfo.load()) {
    sink.put("Custom Infomations\n");
    sink.put(custom);
    sink.put('\n');
  }
  if (const char* logs = ctx.attachedLogs.load()) {
    sink.put("Attached Logs:\n");
    sink.put(logs);
    sink.put('\n');
  }
  char code[64];
  formatExceptionCode(signal, info ? info->si_code : 0, code, sizeof code);
  sink.put("Exception Code: ");
  sink.put(code);
  sink.put("\nException Addr: ");
  const std::uint64_t faultAddress = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
  // putHex omits the prefix for zero, so the null address is written out here.
  if (faultAddress == 0) sink.put("0x0");
  else sink.putHex(faultAddress, 0, false);
  sink.put('\n');
  const int crashed = dumpThreads(machineContext);
  dumpThreadState(crashed, machineContext);
  dumpImages();
  // The sink still holds the tail of the report, so it must be flushed before the descriptor is
  // closed.
  sink.flush();
  if (fd >= 0) close(fd);
}

}  // namespace bugreport
