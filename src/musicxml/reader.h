// The part of a MusicXML document the score can hold, read into rows (one per stave of a part)
// and measures, with every time in crotchets from the measure's start.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nv::musicxml {

struct XNote {
    double start = 0;  // crotchets from the measure's start
    double length = 0; // crotchets; 0 for grace notes
    int voice = 1;     // 1 or 2 after reading (later voices are left out)
    bool rest = false;
    bool measureRest = false;
    bool chord = false; // sounds with the note before it
    bool grace = false;
    bool slash = false;
    bool cue = false;
    int step = 0; // C=0 .. B=6
    int alter = 0;
    int octave = 4;
    int type = -1; // duration code 0 breve .. 7; -1 none given
    int dots = 0;
    int actual = 0, normal = 0; // time modification
    int normalType = -1;        // the value of its normal notes when given (a duration code)
    bool tieStart = false, tieStop = false;
    int beam = 0;  // 1 begin, 2 continue, 3 end
    int stem = -1; // 0 up, 1 down
    int head = 0;  // the score's head code
    int emphasis = 0, stacc = 0;
    int tremolo = 0;                        // strokes
    int tremoloPair = 0;                    // a two-note tremolo: 1 its first note (or chord), 2 its second
    std::vector<int> slurStarts, slurStops; // slur numbers
    bool slurAbove = false;                 // a starting slur's placement
    struct Lyric {
        int verse = 1;
        std::string text;         // UTF-8
        bool hyphenAfter = false; // "begin" or "middle": a hyphen to the next syllable
    };
    std::vector<Lyric> lyrics;
    int tuplet = 0;            // a tuplet whose number is shown begins here: the number
    bool tupletStop = false;   // a tuplet ends here
    bool tupletMarked = false; // the file marks tuplets here (shown or not)
    bool fermata = false;      // a pause over the note (under it when inverted)
    bool fermataBelow = false;
    bool trill = false;
};

struct XAttribute {
    double time = 0;
    enum Kind { Clef, Key, Time } kind = Clef;
    int value1 = 0, value2 = 0, display = 0; // a clef's value2: octaves it sounds away from its sign
};

struct XDirection {
    double time = 0;
    enum Kind { Words, Dynamic, WedgeStart, WedgeStop, Tempo, Sign } kind = Words;
    int glyph = 0;    // a sign: its glyph code (segno, coda)
    int tempo = 0;    // a tempo change: crotchets per minute
    std::string text; // UTF-8 words; the dynamic's name
    bool crescendo = true;
    bool below = false;
};

struct XRowMeasure {
    std::vector<XNote> notes;
    std::vector<XAttribute> attributes;
    std::vector<XDirection> directions;
};

struct XMeasure {
    double length = 0;
    int rightStyle = 0; // the score's barline style at the end; -1 a barline not drawn (the bar goes on)
    bool repeatForward = false;
    int repeatTimes = 2; // a repeat ending here: how often its music is played
    int endingStart = 0;
    std::string endingNumbers; // the passes the starting ending is played on, as written ("1,2")
    int endingStop = 0;
    bool endingClosed = true;
    bool newSystem = false;
    bool newPage = false;
    std::vector<std::pair<double, int>> tempi; // tempo marks of any part: time, crotchets per minute
    std::vector<std::pair<double, int>> signs; // D.C., D.S., Fine, segno, To Coda, coda already placed
    std::vector<XRowMeasure> rows;
};

struct XRow {
    std::string name;      // UTF-8: the part's name (every stave of a part has it)
    bool nameShown = true; // print-object="no" on the name: it is kept but not written on the page
    std::string shortName; // UTF-8: its abbreviation, written before the later systems
    int staffOfPart = 0;   // 0 the part's first stave
    int partStaves = 1;
    int transpose = 0;
    int lines = 5;
    int instrument = 0;
    bool braceNext = false;
    bool bracketNext = false;
    bool bracket = false;
    int clefOctave = 0; // its clefs sound this many octaves away (a tenor's treble clef: -1)
};

struct XScore {
    std::string title, subtitle, composer, lyricist; // UTF-8
    int tempo = 0;
    double staveInches = 0; // 0: not given
    double pageWidth = 0, pageHeight = 0, leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
    std::vector<XRow> rows;
    std::vector<XMeasure> measures;
    std::map<std::string, int> leftOut;
};

// Reads the document; false with a reason when it is not a score this program can read. The
// parser works in `text` itself (its names and values are views into it), so the text is changed.
bool ReadDocument(std::string& text, XScore& out, std::string& error);

} // namespace nv::musicxml
