// nvl info FILE [--json]: what a score file holds once loaded. The text form counts; the JSON
// form gives every stored field, for scripts and tests.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "cli/cli_dialogs.h"
#include "cli/command.h"
#include "files/load.h"
#include "model/encoding.h"
#include "model/user_dialogs.h"

namespace nv::cli {
namespace {

// A JSON string from Windows-1252 bytes.
std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : Cp1252ToUtf8(bytes)) {
        const auto u = static_cast<unsigned char>(ch);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += ch;
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
            out += buf;
        } else {
            out += ch; // UTF-8 bytes pass as they are
        }
    }
    return out + "\"";
}

// Builds one JSON object; members are added in order.
class Obj {
public:
    // Ten significant digits: 0.5 prints as 0.5, and 1e12 prints as 1e+12.
    Obj& num(const char* key, double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", v);
        return raw(key, buf);
    }
    // Integers print exactly through std::to_string, with no floating-point formatting.
    Obj& num(const char* key, long v) { return raw(key, std::to_string(v)); }
    Obj& num(const char* key, int v) { return raw(key, std::to_string(v)); }
    Obj& flag(const char* key, bool v) { return raw(key, v ? "true" : "false"); }
    Obj& str(const char* key, const std::string& v) { return raw(key, jsonString(v)); }
    // The first member opens the brace and each later one adds a comma; the key is written without
    // escaping and json is inserted as given, so it must already be valid JSON.
    Obj& raw(const char* key, const std::string& json) {
        m_text += m_text.empty() ? "{" : ",";
        m_text += "\"";
        m_text += key;
        m_text += "\":";
        m_text += json;
        return *this;
    }
    // An object with no members is {}; the closing brace is added to a copy, so more members can
    // still follow.
    std::string done() const { return m_text.empty() ? "{}" : m_text + "}"; }

private:
    std::string m_text;
};

// A negative n leaves the "n" member out, as for the header's bar number font, while table fonts
// carry their slot number.
std::string fontJson(const FontRecord& f, int n) {
    Obj o;
    if (n >= 0) o.num("n", n);
    return o.str("name", f.Name)
        .num("size", f.Size)
        .num("style", f.Style)
        .num("colour", static_cast<long>(f.Colour))
        .num("charset", f.Charset)
        .done();
}

// The header fields, the page setup and StvSiz are flattened into one object.
std::string headerJson(const Score& score) {
    const ScoreHeader& h = score.header;
    const PageSetup& p = score.page;
    return Obj()
        .num("spacing", h.Spacing)
        .num("pulse", h.Pulse)
        .num("beamang", h.Beamang)
        .num("beam_slope", h.BeamSlope)
        .flag("keysig_naturals", h.KeysigNaturals)
        .flag("boxed_bar_numbers", h.BoxedBarNumbers)
        .num("bar_number_position", h.BarNumberPosition)
        .num("bar_number_frequency", h.BarNumberFrequency)
        .raw("bar_number_font", fontJson(h.BarNumberFont, -1))
        .num("tempo", h.Tempo)
        .num("page1", h.Page1)
        .num("granularity", h.Granularity)
        .flag("with_grace", h.WithGrace)
        .num("temperament", h.Temperament)
        .flag("pipe_music", h.PipeMusic)
        .str("description", h.Description)
        .num("file_ver", h.FileVer)
        .num("saved_ppi", h.SavedPPI)
        .num("width", p.Width)
        .num("length", p.Length)
        .num("top_m", p.TopM)
        .num("bot_m", p.BotM)
        .num("right_m", p.RightM)
        .num("left_m", p.LeftM)
        .num("gut_m", p.GutM)
        .num("header", p.Header)
        .num("footer", p.Footer)
        .num("facing", p.Facing)
        .num("landscape", p.Landscape)
        .num("stvsiz", score.StvSiz)
        .done();
}

void noteFields(Obj& o, const NoteData& n) {
    o.num("duration", n.Duration)
        .num("pitch", n.Pitch)
        .num("dots", n.Dots)
        .num("stem", n.Stem)
        .num("beam_back", n.BeamBack)
        .num("beam_on", n.BeamOn)
        .num("rest", n.Rest)
        .num("cue", n.Cue)
        .num("emphasis", n.Emphasis)
        .num("stacc", n.Stacc)
        .num("tie_left", n.TieLeft)
        .num("tie_right", n.TieRight)
        .num("tie_over", n.TieOver)
        .num("size", n.Size)
        .num("length_incr", n.LengthIncr)
        .num("beam_back_up", n.BeamBackUp)
        .num("beam_back_down", n.BeamBackDown)
        .num("beam_on_up", n.BeamOnUp)
        .num("beam_on_down", n.BeamOnDown)
        .num("single_beam", n.SingleBeam)
        .num("head", n.Head)
        .num("white_head", n.WhiteHead)
        .num("tremulobars", n.Tremulobars)
        .num("beam_stem_a", n.BeamStemA)
        .num("beam_stem_b", n.BeamStemB)
        .num("flat", n.Flat)
        .num("dur_mod_num", n.DurModNum)
        .num("dur_mod_den", n.DurModDen)
        .num("no_shorten", n.NoShorten);
}

// Every object gives its slot, type number, position, glyph and stored bytes; the note and
// text-piece fields are added by two independent tests.
std::string objectJson(const ScoreObject& obj, int slot) {
    Obj o;
    o.num("slot", slot)
        .num("type", static_cast<int>(obj.Type))
        .num("x", obj.X)
        .num("y", obj.Y)
        .num("glyph", obj.Glyph);
    std::string data;
    // The stored bytes become a decimal array, so bytes 1, 2 and 3 give [1,2,3].
    for (uint8_t byte : obj.storedBytes()) data += (data.empty() ? "" : ",") + std::to_string(byte);
    o.raw("data", "[" + data + "]");
    if (obj.Type == ObjectType::Note) noteFields(o, obj.note);
    if (obj.isTextPiece())
        o.num("font_number", obj.text.FontNumber)
            .num("next_piece", obj.text.NextPiece)
            .num("text_flags", obj.text.TextFlags)
            .str("piece", obj.text.Piece.str());
    return o.done();
}

std::string staveJson(const Stave& st, int n) {
    Obj o;
    o.num("n", n)
        .num("ycoord", static_cast<long>(st.Ycoord))
        .num("max_y", static_cast<long>(st.MaxY))
        .num("min_y", static_cast<long>(st.MinY))
        .num("join_next", st.JoinNext)
        .num("bracket", st.Bracket)
        .num("bracket_next", st.BracketNext)
        .num("brace_next", st.BraceNext)
        .num("barline_through", st.BarlineThrough)
        .num("nobjec", st.Nobjec)
        .num("left_x", st.LeftX)
        .num("right_x", st.RightX)
        .num("instrument_up", st.InstrumentUp)
        .num("instrument_down", st.InstrumentDown)
        .num("forced_bk", st.ForcedBk)
        .num("page_num", st.PageNum)
        .num("invisible", st.Invisible)
        .num("lines", st.Lines)
        .num("size_code", st.SizeCode)
        .num("cue", st.Cue)
        .num("show_start_bar_number", st.ShowStartBarNumber)
        .num("transpose", st.Transpose)
        .num("start_bar", st.StartBar)
        .num("show_bar_numbers", st.ShowBarNumbers);
    std::string objects = "[";
    // Slots run from 1 to Nobjec and stop below kSlots, so slot 0 is never listed and a count
    // larger than the table is cut short.
    for (int k = 1; k <= st.Nobjec && k < kSlots; ++k)
        objects += (k > 1 ? "," : "") + objectJson(st.Objects[k], k);
    return o.raw("objects", objects + "]").done();
}

// Each recorded message gives its kind and text; an answer is added only for questions.
std::string messagesJson(const RecordingDialogs& ui) {
    std::string out = "[";
    bool first = true;
    for (const RecordingDialogs::Entry& e : ui.entries()) {
        Obj o;
        o.str("kind", MsgKindName(e.kind)).str("text", e.text);
        if (e.question) o.str("answer", AnswerName(e.answer));
        out += (first ? "" : ",") + o.done();
        first = false;
    }
    return out + "]";
}

// The loaded flag and the messages are always present, so a failed load still reports what was
// shown; score details appear only after a load succeeds.
std::string scoreJson(const Score& score, const RecordingDialogs& ui, bool loaded) {
    Obj o;
    o.flag("loaded", loaded);
    if (loaded) {
        const StaveTable& t = score.staves;
        o.num("version", score.header.FileVer)
            .num("nstaves", score.Nstaves())
            .num("systems", t.NumberOfSystems())
            .num("pages", t.NumberOfPages())
            .raw("header", headerJson(score));
        std::string fonts = "[";
        bool first = true;
        // Font slots 1 to kSize - 1 are listed, and only those in use.
        for (int n = 1; n < FontTable::kSize; ++n)
            if (score.fonts.used(n)) {
                fonts += (first ? "" : ",") + fontJson(score.fonts[n], n);
                first = false;
            }
        o.raw("fonts", fonts + "]");
        std::string staves = "[";
        // Staves 0 through Nstaves() are listed, Nstaves() + 1 entries with stave 0 included.
        for (int s = 0; s <= score.Nstaves(); ++s) staves += (s ? "," : "") + staveJson(t[s], s);
        o.raw("staves", staves + "]");
    }
    return o.raw("messages", messagesJson(ui)).done();
}

// Objects are counted over the same staves and slots as the JSON; std::map prints the types in
// ascending number order.
void printText(const std::string& path, const Score& score) {
    std::map<int, int> byType;
    int total = 0;
    for (int s = 0; s <= score.Nstaves(); ++s) {
        const Stave& st = score.staves[s];
        for (int k = 1; k <= st.Nobjec && k < kSlots; ++k) {
            ++byType[static_cast<int>(st.Objects[k].Type)];
            ++total;
        }
    }
    std::printf("file: %s\nversion: %d\nstaves: %d\nsystems: %d\npages: %d\nfonts: %d\nobjects: %d\n",
                path.c_str(), score.header.FileVer, score.Nstaves(), score.staves.NumberOfSystems(),
                score.staves.NumberOfPages(), score.fonts.count(), total);
    for (const auto& [type, count] : byType)
        std::printf("  %-11s (%2d) %d\n", std::string(ObjectTypeName(type)).c_str(), type, count);
}

// With --json the JSON is printed even after a failed load; the text form prints only after a
// load; either way the exit code depends only on the load.
int runInfo(const Args& args) {
    if (args.positional.size() != 1) return UsageError("info");
    const std::string& path = args.positional[0];
    CliDialogs ui(args);
    auto score = std::make_unique<Score>();
    bool loaded = LoadInput(path, *score, ui);
    if (args.has("--json")) {
        std::string json = scoreJson(*score, ui, loaded);
        // The JSON goes out as one block followed by a newline.
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fputc('\n', stdout);
    } else if (loaded) {
        printText(path, *score);
    }
    return loaded ? kOk : kRefused;
}

// No option needs a value: --json, --yes and --no are flags.
const Register reg({"info",
                    "FILE [--json] [--yes|--no]",
                    "what a score holds: counts, or every stored field as JSON",
                    {},
                    runInfo});

} // namespace
} // namespace nv::cli
