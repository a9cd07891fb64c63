#include "platform/ui/SystemFonts.h"

#include <cstdlib>
#include <memory>

#if BW_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace bw {

namespace {

const char* const InstallHint = "install the DejaVu fonts (Debian and Ubuntu: fonts-dejavu-core)";

Error NotFound(const std::string& relPath, const std::string& why) {
    return {ErrorCode::MissingAsset, relPath + ": " + why + "; " + InstallHint};
}

} // namespace

#if BW_HAVE_FONTCONFIG

namespace {

struct FcDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
    void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};

// The font configuration, loaded once and again only when FONTCONFIG_FILE
// changes (tests point it at a configuration without fonts).
FcConfig* Config() {
    static FcConfig* config = nullptr;
    static std::string loadedFor;
    const char* env = std::getenv("FONTCONFIG_FILE");
    std::string now = env ? env : "";
    if (config && now == loadedFor) return config;
    if (config) FcConfigDestroy(config);
    config = FcInitLoadConfigAndFonts();
    loadedFor = now;
    return config;
}

bool IsTrueType(FcPattern* font) {
    FcChar8* format = nullptr;
    // stb_truetype reads TrueType outlines; CFF-flavoured OpenType and bitmap fonts are no use.
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::string(reinterpret_cast<const char*>(format)) == "TrueType";
}

std::filesystem::path FileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return {};
    return std::filesystem::path(reinterpret_cast<const char*>(file));
}

// The installed TrueType font whose file is called `name`; empty when none is.
std::filesystem::path ByFileName(FcConfig* config, const std::string& name) {
    std::unique_ptr<FcPattern, FcDeleter> all(FcPatternCreate());
    std::unique_ptr<FcObjectSet, FcDeleter> fields(FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr));
    std::unique_ptr<FcFontSet, FcDeleter> fonts(FcFontList(config, all.get(), fields.get()));
    if (!fonts) return {};
    std::filesystem::path best;
    for (int i = 0; i < fonts->nfont; ++i) {
        std::filesystem::path file = FileOf(fonts->fonts[i]);
        if (file.filename() != name || !IsTrueType(fonts->fonts[i])) continue;
        // Several copies (a user's and the system's): take the same one every time.
        if (best.empty() || file < best) best = file;
    }
    return best;
}

} // namespace

bool HasSystemFonts() { return true; }

Result<std::filesystem::path> FindSystemFont(const std::string& relPath) {
    FcConfig* config = Config();
    if (!config) return NotFound(relPath, "not in the assets folder, and fontconfig could not be set up");
    const std::filesystem::path wanted(relPath);
    std::filesystem::path file = ByFileName(config, wanted.filename().string());
    if (file.empty()) return NotFound(relPath, "no installed TrueType font has this file name");
    return file;
}

#else

bool HasSystemFonts() { return false; }

Result<std::filesystem::path> FindSystemFont(const std::string& relPath) {
    return NotFound(relPath,
                    "font file not found in the assets folder (this build does not search the system's fonts)");
}

#endif

} // namespace bw
