#include <gtest/gtest.h>

#include "settings/ini_file.h"

namespace nv {
namespace {

using namespace std::string_literals;

TEST(IniFile, NamesIgnoreCaseAndTheFirstOccurrenceWins) {
    IniFile ini = IniFile::parse("[Options]\nUndo=5\nUNDO=7\n[options]\nUndo=9\nBackups = 0 \n");
    EXPECT_EQ(ini.get("OPTIONS", "undo").value(), "5");
    // A key in a second section of the same name is not seen, as with the Windows functions.
    EXPECT_FALSE(ini.get("Options", "Backups").has_value());
    EXPECT_FALSE(ini.get("Option", "Undo").has_value());
    EXPECT_EQ(ini.keys("options"), (std::vector<std::string>{"Undo"}));
}

TEST(IniFile, ValuesAreKeptAsWritten) {
    IniFile ini = IniFile::parse("[Files]\r\n1=/home/a b/x=y;z.NVL\r\n2= C:\\Music\\Old.NVL \r\n3=\r\n");
    EXPECT_EQ(ini.get("Files", "1").value(), "/home/a b/x=y;z.NVL");
    EXPECT_EQ(ini.get("Files", "2").value(), "C:\\Music\\Old.NVL");
    EXPECT_EQ(ini.get("Files", "3").value(), "");
}

TEST(IniFile, LinesItDoesNotOwnSurviveAWrite) {
    const char* text = "; written by hand\n"
                       "[Options]\n"
                       "Undo=5\n"
                       "Mystery=keep me\n"
                       "this line has no equals sign\n"
                       "\n"
                       "[Elsewhere]\n"
                       "Key=Value\n";
    IniFile ini = IniFile::parse(text);
    EXPECT_EQ(ini.text(), text);

    ini.set("options", "undo", "6");
    ini.set("Options", "Backups", "1");
    ini.set("New", "A", "b");
    EXPECT_EQ(ini.text(), "; written by hand\n"
                          "[Options]\n"
                          "Undo=6\n"
                          "Mystery=keep me\n"
                          "this line has no equals sign\n"
                          "Backups=1\n"
                          "\n"
                          "[Elsewhere]\n"
                          "Key=Value\n"
                          "[New]\n"
                          "A=b\n");

    ini.eraseSection("ELSEWHERE");
    ini.eraseKey("Options", "Mystery");
    EXPECT_FALSE(ini.hasSection("Elsewhere"));
    EXPECT_FALSE(ini.get("Options", "Mystery").has_value());
    EXPECT_EQ(ini.get("Options", "Backups").value(), "1");

    // A section written afresh keeps its place in the file.
    IniFile form = IniFile::parse("[Form]\nLeft=1\nOld=2\n[User]\nLevel=2\n[form]\nTop=3\n");
    form.clearSection("FORM");
    form.set("Form", "Left", "5");
    EXPECT_EQ(form.text(), "[Form]\nLeft=5\n[User]\nLevel=2\n");
}

TEST(IniFile, GarbageNeverStopsTheReader) {
    std::string junk = "[Opt\x01ions]\n\xff\xfe=\n=no key\n[Options]\nUndo=3";
    junk += "\0\0\0\0garbage after a cut-off write"s;
    junk += "\n[User]\nLevel=2\n[Broken\nLevel=4\n";
    IniFile ini = IniFile::parse(junk);
    EXPECT_EQ(ini.get("Options", "Undo").value(), "3");
    EXPECT_EQ(ini.get("User", "Level").value(), "2");
    // Reading what it wrote gives the same values back.
    IniFile again = IniFile::parse(ini.text());
    EXPECT_EQ(again.get("Options", "Undo").value(), "3");
    EXPECT_EQ(again.get("User", "Level").value(), "2");
}

TEST(IniFile, WhatItWritesItWritesAgainUnchanged) {
    // A carriage return left in front of a NUL once came back as a Windows line end, then as a
    // plain one: every save changed the file.
    for (std::string junk : {"\r\0\x01+.S\x01\to4ptth=aco"s, "a=1\r\r\nb=2\r\0x\n"s}) {
        IniFile ini = IniFile::parse(junk);
        const std::string once = ini.text();
        EXPECT_EQ(IniFile::parse(once).text(), once);
    }
}

} // namespace
} // namespace nv
