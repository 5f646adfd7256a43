/*
 * Turns a skin file's bytes into typed property values for forms and controls. Loading reads the
 * bytes from a ZIP entry or a plain file, checks them, picks a scale, then builds the picture and
 * font lists; a skin is valid only once that whole sequence has finished. The getters resolve form
 * and control names to a node through small last-lookup caches, read the property from that node,
 * and scale or translate what they find. The facade swaps the skin or the translator as a whole
 * and then runs one process-wide handler. Separate functions examine a skin file without loading
 * it.
 */
#include "skin/properties.h"

#include <algorithm>

#include "runtime/fatal_error.h"
#include "runtime/file.h"
#include "runtime/log.h"
#include "runtime/paths.h"
#include "runtime/strings.h"
#include "skin/zip_file.h"

namespace skinner {

using namespace skin_layout;

namespace {

std::wstring number(int32_t n) {
    return std::to_wstring(n);
}

// The extension is lowered first, so an entry called MAIN.SKIN matches too.
bool has_skin_extension(const std::wstring& name) {
    return liba::to_lower(os::path_extension(name)) == L"skin";
}

// Reads up to limit bytes of the first "*.skin" entry of the archive at path; nullopt when the
// archive offers no such entry (not a ZIP, a compressed entry, no more entries).
std::optional<std::vector<uint8_t>> read_from_archive(const std::wstring& path, uint32_t limit,
                                                      bool* short_read) {
    // The first matching entry decides the result, even if it yields no bytes: the caller then
    // gets an empty block rather than nullopt, and does not fall back to reading the archive
    // itself as a plain skin.
    liba::ZipFile zip(path);
    for (std::wstring name = zip.next_entry(); !name.empty(); name = zip.next_entry()) {
        if (!has_skin_extension(name))
            continue;
        // The entry's own size caps the request, so short_read means "fewer bytes than the entry
        // promised", not "fewer than limit". With a limit of 540 and a 200-byte entry, size is 200
        // and a full read of 200 is not short; callers that need the full limit must compare the
        // block's length themselves.
        uint32_t size = std::min(zip.get_size(), limit);
        std::vector<uint8_t> block(size);
        int32_t got = size ? zip.read(block.data(), static_cast<int32_t>(size)) : 0;
        // A negative count means the read failed. It becomes 0 before the unsigned comparison and
        // the resize, where it would otherwise turn into a huge number.
        if (got < 0)
            got = 0;
        *short_read = static_cast<uint32_t>(got) < size;
        // Cuts off the zero-filled tail, so the block's length tells how much was really read.
        block.resize(static_cast<size_t>(got));
        return block;
    }
    return std::nullopt;
}

// Plain-file counterpart of read_from_archive, with the same rule for short_read, except that an
// error flagged by the file also counts. That covers a file whose size comes back as 0, where no
// read is attempted and the byte count alone would look complete.
std::vector<uint8_t> read_plain(const std::wstring& path, uint32_t limit, bool* short_read) {
    os::File file(path, os::File::kRead);
    uint32_t size = std::min(file.get_size(), limit);
    std::vector<uint8_t> block(size);
    int32_t got = size ? file.read(block.data(), static_cast<int32_t>(size)) : 0;
    if (got < 0)
        got = 0;
    *short_read = static_cast<uint32_t>(got) < size || file.has_errors();
    block.resize(static_cast<size_t>(got));
    return block;
}

// The sizes are fixed literals, not sizeof results, so the log lines stay the same whatever the
// types of this build measure.
void log_entry_sizes() {
    auto& log = os::get_log();
    const std::pair<const wchar_t*, int> sizes[] = {{L"IntegerNode", 8},
                                                    {L"PointNode", 6},
                                                    {L"ColorNode", 6},
                                                    {L"StringNode", 4},
                                                    {L"PictureNode", 20}};
    for (const auto& [name, size] : sizes) {
        log << L"sizeof(" << name << L")=" << size << liba::endl;
        log << name << L"::Size=" << size << liba::endl;
    }
}

// Result of the strict header test. The scale differs from 1 only when a resolution entry matched
// the screen exactly; ok with scale 1 can also mean an unknown screen or an empty table.
struct DeviceFit {
    bool ok = false;
    int32_t scale = 1;
};

// Whether the header admits the device, has the name (any when empty) and, for a known
// screen, matches one of its resolutions at a whole scale or has no table at all.
DeviceFit device_test(const SkinReader& r, std::wstring_view skin_name, platform::Size screen,
                      bool smartphone) {
    DeviceFit fit;
    if (!devices_admit(r.devices(), smartphone))
        return fit;
    if (!skin_name.empty() && r.name() != skin_name)
        return fit;
    fit.ok = true;
    // A 0 x 0 screen stands for "unknown": the device and name tests alone decide, and the scale
    // stays 1.
    if (screen.cx == 0 && screen.cy == 0)
        return fit;
    // Smaller scales are tried first and the first match wins. A 480 x 640 screen matches a 480 x
    // 640 entry at scale 1 before a 240 x 320 entry at scale 2. The products are 64-bit so that
    // large table values cannot overflow.
    for (int32_t s = 1; s <= 4; ++s) {
        for (size_t i = 0; i < kResolutionCount; ++i) {
            Resolution res = r.resolution(i);
            if (int64_t{screen.cx} == int64_t{s} * res.width &&
                int64_t{screen.cy} == int64_t{s} * res.height) {
                fit.scale = s;
                return fit;
            }
        }
    }
    // Nothing matched. An empty first entry is taken as a skin without a table, which suits every
    // screen size; otherwise the skin is refused.
    Resolution first = r.resolution(0);
    fit.ok = first.width == 0 && first.height == 0;
    return fit;
}

}  // namespace

PropertiesImpl::PropertiesImpl() {
    log_entry_sizes();
}

// Delegates to the constructor below, so the entry sizes are logged once per object.
PropertiesImpl::PropertiesImpl(const std::wstring& skin_path, platform::Size screen)
    : PropertiesImpl(skin_path, screen, current_device_info()) {}

PropertiesImpl::PropertiesImpl(const std::wstring& skin_path, platform::Size screen,
                               const DeviceInfo& device)
    : work_area_(device.work_area),
      screen_(screen),
      smartphone_(device.smartphone),
      skin_path_(skin_path) {
    log_entry_sizes();
    load(device);
}

PropertiesImpl::~PropertiesImpl() = default;

// Sets valid_ as its last step. Each early return therefore leaves an invalid skin, for which
// has_form answers false and find_form and find_node are fatal.
void PropertiesImpl::load(const DeviceInfo&) {
    auto& log = os::get_log();
    bool short_read = false;
    if (auto block = read_from_archive(skin_path_, UINT32_MAX, &short_read)) {
        data_ = std::move(*block);
        // A short read is logged but does not end the load; the header and data checks below
        // decide whether the bytes that did arrive can be used.
        if (short_read) {
            log << L"Error: skin [" << skin_path_ << L"] failed to load from archive" << liba::endl;
        }
    } else {
        data_ = read_plain(skin_path_, UINT32_MAX, &short_read);
        if (short_read)
            log << L"Error: skin [" << skin_path_ << L"] failed to load" << liba::endl;
    }
    reader_ = SkinReader(data_);
    // Beyond the header checks, every offset and index is checked once here, so that later
    // lookups can trust the data.
    if (!reader_.header_valid() || !reader_.validate())
        return;
    // Must come before the pictures and fonts are built, because the scale is part of the picture
    // cache key and is stored in each font description.
    choose_scale();
    // Picture entries refer to this list by index, so its order must follow picture_names(). That
    // is why one picture that fails to load rejects the whole skin instead of being skipped, which
    // would shift the later indexes. Stretch is false here as a placeholder; picture_from sets it
    // from the property.
    for (const std::wstring& name : reader_.picture_names()) {
        Picture picture(skin_path_, name, false, scale_);
        if (!picture.is_loaded()) {
            log << L"PropertiesImpl::PropertiesImpl picture failed to load {" << name << L"}"
                << liba::endl;
            pictures_.clear();
            return;
        }
        pictures_.push_back(std::move(picture));
    }
    // Fonts are looked up by index too, so each description must add exactly one font, in list
    // order.
    for (const std::wstring& text : reader_.font_descriptions()) {
        FontFields fields = parse_font_description(text);
        FontDesc desc;
        desc.size = fields.size;
        desc.scale = scale_;
        desc.bold = fields.bold;
        desc.italic = fields.italic;
        desc.underline = fields.underline;
        desc.face = fields.face;
        fonts_.emplace_back(desc);
    }
    valid_ = true;
}

// Picks the scale for the loaded skin. Unlike skin_suits_device it never refuses: without an exact
// match it takes the entry and scale that fill the screen best without exceeding it, and scale_
// stays 1 when none fits.
void PropertiesImpl::choose_scale() {
    Resolution first = reader_.resolution(0);
    if ((screen_.cx == 0 && screen_.cy == 0) || first.width == 0 || first.height == 0)
        return;
    // The empty name switches off the name test. When the device is not admitted, ok is false as
    // well and the search for the closest fit still runs.
    DeviceFit exact = device_test(reader_, L"", screen_, smartphone_);
    if (exact.ok && !(first.width == 0 && first.height == 0)) {
        // An exact fit found a matching entry (the table is not empty, so ok means a match).
        scale_ = exact.scale;
        return;
    }
    int64_t w = screen_.cx;
    int64_t h = screen_.cy;
    // The cost is the unused width times h plus the unused height, so one pixel of width outweighs
    // any height gap of a real entry. An unused 0 x 0 entry costs w * h + h, exactly this starting
    // value, and so can never win the strict comparison below.
    int64_t best = (w + 1) * h;
    for (int32_t s = 1; s <= 4; ++s) {
        for (size_t i = 0; i < kResolutionCount; ++i) {
            Resolution res = reader_.resolution(i);
            int64_t dx = w - s * int64_t{res.width};
            int64_t dy = h - s * int64_t{res.height};
            if (dx * h < 0 || dy < 0)
                continue;
            // Example: a 500 x 700 screen and a 240 x 320 entry. Scale 1 leaves 260 x 380 and
            // costs 260 * 700 + 380 = 182380; scale 2 leaves 20 x 60 and costs 14060; scale 3 is
            // too wide and is skipped. The result is scale 2.
            int64_t cost = dx * h + dy;
            if (cost < best) {
                best = cost;
                scale_ = s;
            }
        }
    }
}

void PropertiesImpl::report_no_skin() const {
    // The function is declared noreturn, so it relies on os::fatal_error not coming back.
    os::fatal_error(L"report_no_skin",
                    L"Skin file {" + skin_path_ + L"} was invalid, but no check_version performed");
}

uint32_t PropertiesImpl::find_form(std::wstring_view form_name) {
    if (!valid_)
        report_no_skin();
    const uint32_t selected = select_form(form_name);
    if (selected == 0) {
        os::fatal_error(L"report_no_form",
                        L"Skin file {" + skin_path_ + L"} has no form {" + std::wstring(form_name) +
                            L"} for workarea_size=" + number(work_area_.cx) + L" " +
                            number(work_area_.cy) + L". list of all forms:\n" + forms_list_);
    }
    return selected;
}

// Shares the selection cache with find_form: a successful test makes the following find_form for
// the same name a plain cache hit, while a new name also drops the cached control.
bool PropertiesImpl::has_form(std::wstring_view form_name) {
    return valid_ && select_form(form_name) != 0;
}

uint32_t PropertiesImpl::select_form(std::wstring_view form_name) {
    // Only successful selections are cached; a name that found nothing walks the tree again. On a
    // hit forms_list_ keeps the text of the walk that made the selection.
    if (last_form_ != 0 && form_name == last_form_name_)
        return last_form_;
    // Cleared before the search, so a failure leaves no stale result. The control cache goes too:
    // its key is the control name alone, and the same name in another form is a different node.
    last_form_name_.clear();
    last_form_ = 0;
    last_control_name_.clear();
    last_control_ = 0;
    forms_list_.clear();
    uint32_t selected = 0;
    if (!form_name.empty()) {
        platform::Size best;
        reader_.walk_preorder(reader_.forms_root(), [&](uint32_t node) {
            std::wstring name = reader_.node_name(node);
            if (name.compare(0, form_name.size(), form_name) != 0 ||
                name.size() < form_name.size()) {
                forms_list_ += L"-" + name + L"\n";
                return;
            }
            // Sizes in the skin are unscaled, while the screen and work area are in device pixels,
            // so the size is multiplied before the comparison: 240 x 268 at scale 2 is tested as
            // 480 x 536.
            platform::Point size = reader_.find_point(node, L"Size").value_or(platform::Point{});
            size.x *= scale_;
            size.y *= scale_;
            std::wstring devices = reader_.find_string(node, L"Devices").value_or(L"");
            bool fullscreen = reader_.find_int(node, L"Fullscreen").value_or(0) != 0;
            platform::Size available = fullscreen ? screen_ : work_area_;
            forms_list_ += L"+" + name + L" Size=" + number(size.x) + L" " + number(size.y) +
                           L" Devices=" + devices;
            if (devices_admit(devices, smartphone_)) {
                forms_list_ += L" good_for_device";
                bool fits = size.x <= available.cx && size.y <= available.cy;
                // The widest fitting form wins, then the tallest, and on equal sizes the later one
                // in the walk. Example for "Main" with a 240 x 268 work area and a 240 x 320
                // screen: "Main" of 240 x 268 fits, "MainWide" of 320 x 240 is too wide, and a
                // fullscreen "MainFull" of 240 x 320 is measured against the screen and replaces
                // "Main" by its height.
                if (fits && (size.x > best.cx || (size.x == best.cx && size.y >= best.cy))) {
                    selected = node;
                    best = {size.x, size.y};
                }
            }
            forms_list_ += L"\n";
        });
    }
    if (selected == 0)
        return 0;
    last_form_name_ = form_name;
    last_form_ = selected;
    return selected;
}

uint32_t PropertiesImpl::find_node(std::wstring_view form_name, std::wstring_view control_name) {
    if (!valid_)
        report_no_skin();
    if (!form_name.empty()) {
        // Must run before the control cache is consulted, since selecting a different form is what
        // empties that cache.
        uint32_t form = find_form(form_name);
        if (last_control_ != 0 && control_name == last_control_name_)
            return last_control_;
        uint32_t node = reader_.find_node(reader_.controls_root(form), control_name);
        last_control_name_ = control_name;
        last_control_ = node;
        if (node == 0) {
            os::fatal_error(L"report_no_control",
                            L"Skin file {" + skin_path_ + L"} form {" + std::wstring(form_name) +
                                L"} has no control {" + std::wstring(control_name) + L"}");
        }
        return node;
    }
    // With both names empty the answer is 0, which the control-level getters take as "use the
    // default".
    if (control_name.empty())
        return 0;
    // Kinds belong to the skin and not to a form, so this cache survives a change of form.
    if (last_kind_ != 0 && control_name == last_kind_name_)
        return last_kind_;
    uint32_t node = reader_.find_node(reader_.kinds_root(), control_name);
    last_kind_name_ = control_name;
    last_kind_ = node;
    if (node == 0) {
        os::fatal_error(L"report_no_form", L"Skin file {" + skin_path_ + L"} has no kind {" +
                                               std::wstring(control_name) + L"}");
    }
    return node;
}

uint32_t PropertiesImpl::get_control_count(std::wstring_view form_name) {
    return reader_.control_count(find_form(form_name));
}

std::pair<std::wstring, std::wstring> PropertiesImpl::get_creation_entry(
    std::wstring_view form_name, uint32_t index) {
    uint32_t form = find_form(form_name);
    // An index past the end gives two empty strings; a missing form is still fatal through
    // find_form.
    if (index >= reader_.control_count(form))
        return {};
    return reader_.creation_entry(form, index);
}

// The facade.

namespace {
// A function-local static, built on first use, so a handler can be set during the start-up of
// other static objects.
Properties::ChangeHandler& change_handler() {
    static Properties::ChangeHandler handler;
    return handler;
}
}  // namespace

// Both pointers are filled from the start because impl() and translator() dereference them
// unchecked. Until a skin is loaded, the empty object makes lookups fatal.
Properties::Properties()
    : impl_(std::make_unique<PropertiesImpl>()),
      translator_(std::make_unique<liba::StringTranslator>()) {}

Properties::~Properties() = default;

void Properties::set_change_handler(ChangeHandler handler) {
    change_handler() = std::move(handler);
}

void Properties::notify() {
    if (change_handler())
        change_handler()(*this);
}

void Properties::load_skin_and_language(const std::wstring& skin_path,
                                        const std::wstring& language_path, platform::Size screen) {
    // The translator is replaced first, so the single notification sent by load_skin finds the new
    // language and the new skin together.
    translator_ = std::make_unique<liba::StringTranslator>(language_path);
    load_skin(skin_path, screen);
}

void Properties::load_skin(const std::wstring& skin_path, platform::Size screen) {
    // The new skin is fully built while the old one still exists. Pictures with the same path,
    // name and scale in both therefore keep their cache entry, and their decoded pixels, across a
    // reload.
    install(std::make_unique<PropertiesImpl>(skin_path, screen));
}

// impl must not be null. References obtained through the old impl(), such as its reader or picture
// list, end here. The handler also runs when the new skin is invalid, so it must check is_valid()
// or has_form() before any lookup that would be fatal.
void Properties::install(std::unique_ptr<PropertiesImpl> impl) {
    impl_.reset();
    impl_ = std::move(impl);
    notify();
}

bool Properties::load_language(const std::wstring& language_path) {
    // Loaded into a separate object, so a file that fails leaves the current language untouched
    // and sends no notification.
    auto fresh = std::make_unique<liba::StringTranslator>();
    if (!fresh->load(language_path))
        return false;
    translator_ = std::move(fresh);
    notify();
    return true;
}

const std::wstring& Properties::get_language_path() const {
    return translator_->get_file_name();
}

const std::wstring& Properties::translate(const std::wstring& key, const std::wstring& def) const {
    return translator_->translate(key, def);
}

namespace {

// The fixed-size header of a skin file, plain or in an archive; shorter when the file is.
std::vector<uint8_t> read_skin_header(const std::wstring& skin_path) {
    bool short_read = false;
    if (auto block = read_from_archive(skin_path, kHeaderSize, &short_read))
        return std::move(*block);
    return read_plain(skin_path, kHeaderSize, &short_read);
}

}  // namespace

// Stricter than loading: a known screen must match a table entry exactly at scale 1 to 4 unless
// the table is empty, whereas a load accepts the closest fit.
bool skin_suits_device(const std::wstring& skin_path, std::wstring_view skin_name,
                       platform::Size screen) {
    return skin_suits_device(skin_path, skin_name, screen, current_device_info());
}

bool skin_suits_device(const std::wstring& skin_path, std::wstring_view skin_name,
                       platform::Size screen, const DeviceInfo& device) {
    const std::vector<uint8_t> head = read_skin_header(skin_path);
    // The read is capped at kHeaderSize, so a different length can only mean a shorter file or a
    // failed read.
    if (head.size() != kHeaderSize)
        return false;
    SkinReader reader(head);
    return reader.header_valid() && device_test(reader, skin_name, screen, device.smartphone).ok;
}

std::vector<platform::Size> skin_screen_sizes(const std::wstring& skin_path) {
    const std::vector<uint8_t> head = read_skin_header(skin_path);
    std::vector<platform::Size> sizes;
    if (head.size() != kHeaderSize)
        return sizes;
    const SkinReader reader(head);
    if (!reader.header_valid())
        return sizes;
    for (size_t i = 0; i < kResolutionCount; ++i) {
        const Resolution res = reader.resolution(i);
        // The sizes are returned as stored, without a scale; an entry is left out only when both
        // of its numbers are 0.
        if (res.width != 0 || res.height != 0)
            sizes.push_back({res.width, res.height});
    }
    return sizes;
}

// Covers the data checks only. The bitmaps the skin names are not opened here, so a skin that
// passes can still turn out invalid when a missing picture stops its load.
bool skin_file_is_valid(const std::wstring& skin_path) {
    bool short_read = false;
    std::vector<uint8_t> data;
    if (auto block = read_from_archive(skin_path, UINT32_MAX, &short_read)) {
        data = std::move(*block);
    } else {
        data = read_plain(skin_path, UINT32_MAX, &short_read);
    }
    const SkinReader reader(data);
    return reader.header_valid() && reader.validate();
}

// Getters.

namespace {

int32_t scale_of(const Properties& p) {
    return p.impl().get_scale();
}

platform::Point scaled(platform::Point v, int32_t s) {
    return {v.x * s, v.y * s};
}

// Builds the property's view of a shared bitmap: the list's picture is copied and the copy gets
// its own corners and stretch flag, leaving the list entry as it was. Corners are stored unscaled,
// so left 10 and right 50 at scale 2 become 20 and 100. An index outside the list gives the
// default.
Picture picture_from(const Properties& p, const PictureEntry& e, const Picture& def) {
    const auto& list = p.impl().pictures();
    if (e.picture_index >= list.size())
        return def;
    int32_t s = scale_of(p);
    Picture picture = list[e.picture_index];
    picture.set_outer_top_left({e.left * s, e.top * s});
    picture.set_inner_top_left({e.inner_left * s, e.inner_top * s});
    picture.set_inner_bottom_right({e.inner_right * s, e.inner_bottom * s});
    picture.set_outer_bottom_right({e.right * s, e.bottom * s});
    picture.set_stretch(e.stretch != 0);
    return picture;
}

}  // namespace

Color get_color(const Properties& p, std::wstring_view form, std::wstring_view control,
                std::wstring_view property, Color def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    return p.impl().reader().find_color(node, property).value_or(def);
}

std::wstring get_string(const Properties& p, std::wstring_view form, std::wstring_view control,
                        std::wstring_view property, const std::wstring& def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto text = p.impl().reader().find_string(node, property);
    if (!text)
        return def;
    // The skin's text serves both as the key and as the fallback, so an untranslated string
    // appears as written in the skin. The result is a copy because translate may return a
    // reference to the local text.
    return p.translate(*text, *text);
}

int32_t get_int_scaled(const Properties& p, std::wstring_view form, std::wstring_view control,
                       std::wstring_view property, int32_t def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto v = p.impl().reader().find_int(node, property);
    // Only a value from the skin is multiplied: 12 at scale 2 gives 24, while a default of 12
    // stays 12, so callers pass defaults in device pixels.
    return v ? *v * scale_of(p) : def;
}

int32_t get_int(const Properties& p, std::wstring_view form, std::wstring_view control,
                std::wstring_view property, int32_t def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    return p.impl().reader().find_int(node, property).value_or(def);
}

platform::Point get_point(const Properties& p, std::wstring_view form, std::wstring_view control,
                          std::wstring_view property, platform::Point def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto v = p.impl().reader().find_point(node, property);
    return v ? scaled(*v, scale_of(p)) : def;
}

CursorId get_cursor_id(const Properties& p, std::wstring_view form, std::wstring_view control,
                       std::wstring_view property, CursorId def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto text = p.impl().reader().find_string(node, property);
    if (!text)
        return def;
    CursorId id = cursor_from_name(*text);
    // None doubles as "name not recognised", so a skin cannot use it to override the caller's
    // default.
    return id == CursorId::None ? def : id;
}

Picture get_picture(const Properties& p, std::wstring_view form, std::wstring_view control,
                    std::wstring_view property, const Picture& def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto e = p.impl().reader().find_picture(node, property);
    return e ? picture_from(p, *e, def) : def;
}

Font get_font(const Properties& p, std::wstring_view form, std::wstring_view control,
              std::wstring_view property, const Font& def) {
    uint32_t node = p.impl().find_node(form, control);
    if (node == 0)
        return def;
    auto index = p.impl().reader().find_font(node, property);
    const auto& fonts = p.impl().fonts();
    return index && *index < fonts.size() ? fonts[*index] : def;
}

int32_t get_form_int(const Properties& p, std::wstring_view form, std::wstring_view property,
                     int32_t def) {
    // No test for node 0 is needed in the form-level getters, because find_form is fatal instead
    // of returning 0. The integer is returned unscaled, unlike the points and pictures below.
    uint32_t node = p.impl().find_form(form);
    return p.impl().reader().find_int(node, property).value_or(def);
}

platform::Point get_form_point(const Properties& p, std::wstring_view form,
                               std::wstring_view property, platform::Point def) {
    uint32_t node = p.impl().find_form(form);
    auto v = p.impl().reader().find_point(node, property);
    return v ? scaled(*v, scale_of(p)) : def;
}

Picture get_form_picture(const Properties& p, std::wstring_view form, std::wstring_view property,
                         const Picture& def) {
    uint32_t node = p.impl().find_form(form);
    auto e = p.impl().reader().find_picture(node, property);
    return e ? picture_from(p, *e, def) : def;
}

bool check_unsupported_count(const Properties& p, std::wstring_view form, std::wstring_view control,
                             std::wstring_view property, std::wstring_view report_form,
                             std::wstring_view report_control, const MessageBoxFn& show_box) {
    // Passed as the default to tell "absent" from every other value, including 0. A skin that sets
    // exactly this number is treated as not setting the property.
    constexpr int32_t kUnset = 199901;
    if (get_int(p, form, control, property, kUnset) == kUnset)
        return false;
    std::wstring text = L"Form {" + std::wstring(report_form) + L"}\nControl {" +
                        std::wstring(report_control) + L"}\nCount Property {" +
                        std::wstring(property) + L"}\n";
    os::get_log() << L"Unsupported: " << text;
    // The callback may be empty; the report then goes to the log alone and the function still
    // returns true.
    if (show_box)
        show_box(L"Unsupported", text);
    return true;
}

}  // namespace skinner
