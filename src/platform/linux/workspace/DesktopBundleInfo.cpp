/*
 * Pulls one string out of an XML property list with GLib's streaming parser, without building a
 * tree. The three callbacks share a ParseState: the element depth tells which elements belong to
 * the top dictionary, and an alternating expectation tells keys from values. The result is handed
 * out only after the whole document has parsed.
 */
#include "platform/linux/workspace/DesktopBundleInfo.h"

#include <glib.h>

#include <cstring>

namespace kestrova::platform::linux {

namespace {

// Depths of the elements that matter: <plist> is 1, its <dict> 2, and that dictionary's keys and
// values 3. Keys of nested dictionaries lie deeper and are not the bundle's.
constexpr int entryDepth = 3;

struct ParseState {
    int depth = 0;
    bool insideTopDictionary = false;
    bool collecting = false;
    std::string text;
    // Flips at the end of each entry element, because a plist dictionary lists keys and values as
    // alternating siblings with nothing else to pair them.
    enum class Expect { key, value } expect = Expect::key;
    bool keyMatched = false;
    std::optional<std::string> executable;
};

void startElement(GMarkupParseContext*, const gchar* element, const gchar**, const gchar**, gpointer data, GError**) {
    auto& state = *static_cast<ParseState*>(data);
    ++state.depth;
    if (state.depth == 2) {
        state.insideTopDictionary = std::strcmp(element, "dict") == 0;
    }
    if (state.depth == entryDepth && state.insideTopDictionary) {
        state.collecting = true;
        state.text.clear();
        if (state.expect == ParseState::Expect::value && std::strcmp(element, "string") != 0) {
            // The value of CFBundleExecutable is of another type: the key counts as absent.
            state.keyMatched = false;
        }
    }
}

void endElement(GMarkupParseContext*, const gchar* element, gpointer data, GError**) {
    auto& state = *static_cast<ParseState*>(data);
    // The depth is lowered only at the end of this function, so it has the same value here as when
    // the element was opened.
    if (state.depth == entryDepth && state.insideTopDictionary) {
        state.collecting = false;
        if (state.expect == ParseState::Expect::key) {
            // With <key>CFBundleExecutable</key><string>Viewer</string>, the first end tag sets
            // the match and the second stores "Viewer".
            state.keyMatched = std::strcmp(element, "key") == 0 && state.text == "CFBundleExecutable";
            state.expect = ParseState::Expect::value;
        } else {
            // The first match is kept if the key is repeated. An empty string element gives an
            // empty name, not an absent one.
            if (state.keyMatched && !state.executable) {
                state.executable = state.text;
            }
            state.keyMatched = false;
            state.expect = ParseState::Expect::key;
        }
    }
    --state.depth;
}

void collectText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto& state = *static_cast<ParseState*>(data);
    // The parser also reports the white space between elements, which must not end up in a key or
    // value.
    if (state.collecting) {
        state.text.append(text, length);
    }
}

} // namespace

std::optional<std::string> bundleExecutableName(std::string_view propertyList) {
    if (propertyList.substr(0, 6) == "bplist") {
        return std::nullopt;
    }
    static const GMarkupParser parser{startElement, endElement, collectText, nullptr, nullptr};
    ParseState state;
    GMarkupParseContext* context =
        g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &state, nullptr);
    // The second call fails when elements are still open, so a truncated list gives nothing even
    // if the name had already been seen.
    const bool parsed = g_markup_parse_context_parse(context, propertyList.data(),
                                                     static_cast<gssize>(propertyList.size()), nullptr) &&
                        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    if (!parsed) {
        return std::nullopt;
    }
    return state.executable;
}

} // namespace kestrova::platform::linux
