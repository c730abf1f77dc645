#include "CBitmap.h"

#include "CDrawContext.h"
#include "CGBitmapContext.h"

#include <cairo.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO_WRITE
#include <stb_image.h>

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::string& resourceFolderSetting() {
    static std::string folder;
    return folder;
}

// The module the kit is linked into: in the bundle that is
// <bundle>/Contents/x86_64-linux/<name>.so, whose resources lie in
// <bundle>/Contents/Resources.
std::string bundleResourceFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bundleResourceFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return CBitmap::resourceFolderOfModule(info.dli_fname);
}

std::string fileNameOf(const CResourceDescription& desc, int attempt) {
    if (desc.type == CResourceDescription::kStringType) return attempt == 0 ? desc.name : std::string();
    char name[32];
    std::snprintf(name, sizeof name, attempt == 0 ? "bmp%05ld.png" : "bmp%05ld.bmp", desc.id);
    return attempt < 2 ? std::string(name) : std::string();
}

cairo_surface_t* decode(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (rgba == nullptr) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        stbi_image_free(rgba);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const unsigned char* s = rgba + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, s += 4) {
            const uint32_t a = s[3];
            auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    stbi_image_free(rgba);
    return surface;
}

} // namespace

std::string CBitmap::resourceFolderOfModule(const std::string& module) {
    const std::string marker = "/Contents/";
    const size_t at = module.rfind(marker);
    if (at == std::string::npos || module.find('/', at + marker.size()) == std::string::npos) return {};
    return module.substr(0, at + marker.size()) + "Resources";
}

void CBitmap::setResourceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(folderMutex());
    resourceFolderSetting() = folder;
}

std::string CBitmap::getResourceFolder() {
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        if (!resourceFolderSetting().empty()) return resourceFolderSetting();
    }
    return bundleResourceFolder();
}

CBitmap::CBitmap(const CResourceDescription& desc, int deferred, const CColor* tintColor)
    : deferredLoad(deferred), resourceDesc(desc) {
    if (deferredLoad != 0 && tintColor == nullptr) return;
    loadFromResource();
    if (tintColor != nullptr) tint(*tintColor);
}

CBitmap::CBitmap(CFrame&, long w, long h) : resourceDesc(0L) {
    width = std::max(0L, w);
    height = std::max(0L, h);
    allocatePixels();
}

CBitmap::~CBitmap() {
    if (image != nullptr) cairo_surface_destroy(image);
    std::free(pixels);
}

bool CBitmap::loadFromResource() {
    const std::string folder = getResourceFolder();
    if (folder.empty()) return false;
    for (int attempt = 0;; ++attempt) {
        const std::string name = fileNameOf(resourceDesc, attempt);
        if (name.empty()) return false;
        // Only a plain file name inside the resource folder.
        if (name.find('/') != std::string::npos || name == "." || name == "..") return false;
        cairo_surface_t* surface = decode(folder + "/" + name);
        if (surface != nullptr) {
            if (image != nullptr) cairo_surface_destroy(image);
            image = surface;
            width = cairo_image_surface_get_width(surface);
            height = cairo_image_surface_get_height(surface);
            return true;
        }
    }
}

bool CBitmap::checkInitialization() {
    if (!isLoaded()) loadFromResource();
    return isLoaded();
}

void CBitmap::loadIfLate() {
    if (!isLoaded() && deferredLoad == 1) loadFromResource();
}

void CBitmap::forceLoad() {
    if (!isLoaded()) loadFromResource();
}

unsigned char* CBitmap::allocatePixels() {
    if (pixels == nullptr && width > 0 && height > 0) {
        pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    } else if (pixels != nullptr) {
        std::memset(pixels, 0, static_cast<size_t>(width) * height * 4);
    }
    bitsDirty = true;
    return pixels;
}

void CBitmap::setBitmapSize(long newWidth, long newHeight) {
    newWidth = std::max(0L, newWidth);
    newHeight = std::max(0L, newHeight);
    if (newWidth == width && newHeight == height) return;
    std::free(pixels);
    pixels = nullptr;
    width = newWidth;
    height = newHeight;
}

cairo_surface_t* CBitmap::getSurface() {
    if (pixels != nullptr && (bitsDirty || image == nullptr)) {
        if (image == nullptr || cairo_image_surface_get_width(image) != width ||
            cairo_image_surface_get_height(image) != height) {
            if (image != nullptr) cairo_surface_destroy(image);
            image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        }
        cairo_surface_flush(image);
        kxLayoutToNative(pixels, width * 4, false, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)),
                         cairo_image_surface_get_stride(image) / 4, width, height);
        cairo_surface_mark_dirty(image);
        bitsDirty = false;
    }
    return image;
}

void CBitmap::drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, double alpha) {
    if (context != nullptr) context->drawSurface(getSurface(), rect, offset, alpha);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    drawImage(context, rect, offset, 1.0);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    drawImage(context, rect, offset, 1.0);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, unsigned char alpha) {
    drawImage(context, rect, offset, alpha / 255.0);
}

void CBitmap::tint(CColor color) {
    if (image == nullptr) {
        if (pixels != nullptr) return;
        loadFromResource();
        if (image == nullptr) return;
    }
    cairo_surface_t* tinted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(tinted) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tinted);
        return;
    }
    cairo_t* cr = cairo_create(tinted);
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0);
    cairo_mask_surface(cr, image, 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    image = tinted;
}

bool CBitmap::CopyRawData(void* destination) {
    if (destination == nullptr || !isLoaded()) return false;
    cairo_surface_t* source = getSurface();
    if (source == nullptr) return false;
    cairo_surface_flush(source);
    kxNativeToLayout(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(source)),
                     cairo_image_surface_get_stride(source) / 4, static_cast<unsigned char*>(destination),
                     width * 4, true, width, height);
    return true;
}

void CBitmap::adoptSurface(cairo_surface_t* surface) {
    if (surface == nullptr) return;
    cairo_surface_reference(surface);
    if (image != nullptr) cairo_surface_destroy(image);
    image = surface;
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
}

CBitmapForOC::CBitmapForOC(CGImageRef cgImage) : CBitmap(CResourceDescription(0L), 1, nullptr) {
    if (cgImage != nullptr) adoptSurface(cgImage->surface);
}
