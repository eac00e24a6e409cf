// Writing the command files: the image laid out byte for byte (header,
// commands, write strings, file names, SETPROC names) in the state's buffer,
// then one create, one write and a close.
#include "compiler/convert/cmdfile.h"

#include <cerrno>

namespace {

long WRITE_BYTES(ConvCtx& c, std::string_view path, size_t n) {
    BinFile& f = c.cnv.out;
    f.create(c.dos, path, "cannot create the command file");
    f.write(c.cnv.bytes, n);
    f.close();
    return static_cast<long>(n);
}

}  // namespace

long WRITE_CMM(ConvCtx& c, std::string_view path) { return WRITE_BYTES(c, path, image_CMM(c.cnv.pgmn, c.cnv.bytes)); }

long WRITE_CMN(ConvCtx& c, std::string_view path) {
    static_assert(CMN_MAX_BYTES <= CMM_MAX_BYTES, "one buffer holds either file");
    return WRITE_BYTES(c, path, image_CMN(c.cnv.pgm, c.cnv.bytes));
}
