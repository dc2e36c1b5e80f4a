// SPDX-License-Identifier: GPL-3.0-or-later
// The guard's contract is declared once: the bus interface's XML and the
// table both transports and the window's links use name the same members
// with the same signatures.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <set>
#include <string>
#include <tuple>

#include "guard_contract.h"

namespace {

using Entry = std::tuple<vespra::contract::Kind, std::string, std::string, std::string>;

std::set<Entry> fromXml(const char* path) {
    QFile file(QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    std::set<Entry> members;
    std::optional<Entry> open;
    while (!xml.atEnd()) {
        xml.readNext();
        const std::string name = xml.name().toString().toStdString();
        const auto attribute = [&](const char* key) {
            return xml.attributes().value(QLatin1String(key)).toString().toStdString();
        };
        if (xml.isStartElement()) {
            using vespra::contract::Kind;
            if (name == "interface") {
                EXPECT_EQ(attribute("name"), vespra::contract::Interface);
            }
            if (name == "property") members.insert({Kind::Property, attribute("name"), attribute("type"), ""});
            if (name == "signal") open = Entry{Kind::Signal, attribute("name"), "", ""};
            if (name == "method") open = Entry{Kind::Method, attribute("name"), "", ""};
            if (name == "arg" && open)
                (attribute("direction") == "out" ? std::get<3>(*open) : std::get<2>(*open)) += attribute("type");
        } else if (xml.isEndElement() && (name == "signal" || name == "method") && open) {
            members.insert(*open);
            open.reset();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return members;
}

TEST(ContractTest, TheTableAndTheBusInterfaceNameTheSameMembers) {
    std::set<Entry> table;
    for (const auto& member : vespra::contract::Members)
        table.insert({member.kind, std::string(member.name), std::string(member.in), std::string(member.out)});
    EXPECT_EQ(fromXml(VESPRA_CONTRACT_XML), table);
}

TEST(ContractTest, TheBiggestCallFitsInOneMessage) {
    // Every argument at its longest, escaped as JSON could make them (six
    // bytes a character), with the method's name, the quotes and the commas.
    EXPECT_EQ(vespra::contract::LongestCallArguments, 64u + 16 + 55 + 503) << "SetAccount's";
    EXPECT_LT(vespra::contract::LongestCallArguments * 6 + 256, vespra::contract::LongestMessage);
}

TEST(ContractTest, EveryTextArgumentHasItsOwnLimitAndNumbersNone) {
    for (const auto& member : vespra::contract::Members) {
        if (member.kind != vespra::contract::Kind::Method) continue;
        ASSERT_LE(member.in.size(), vespra::contract::MostArguments) << member.name;
        for (std::size_t i = 0; i < vespra::contract::MostArguments; ++i) {
            const bool text = i < member.in.size() && member.in[i] == 's';
            EXPECT_EQ(member.longest[i] > 0, text) << member.name << " argument " << i;
            EXPECT_LE(member.longest[i], vespra::contract::LongestArgument);
        }
    }
}

TEST(ContractTest, ArgumentsAreMeasuredAgainstTheirOwnLimit) {
    using vespra::contract::withinLimits;
    struct Case {
        const char* method;
        std::initializer_list<std::size_t> sizes;
        bool within;
    };
    for (const Case& c :
         {Case{"Pause", {64}, true}, Case{"Pause", {65}, false}, Case{"SaveSettings", {6, 5, 6, 6}, true},
          Case{"SaveSettings", {6, 6, 6, 6}, false}, Case{"SetAccount", {0, 0, 7, 55, 503}, true},
          Case{"SetAccount", {0, 0, 7, 56, 503}, false}, Case{"SetAccount", {0, 0, 7, 55, 504}, false},
          Case{"SetAccount", {0, 0, 17, 5, 11}, false}, Case{"History", {0}, true}, Case{"NoSuchMethod", {0}, false}})
        EXPECT_EQ(withinLimits(c.method, c.sizes), c.within) << c.method;
}

}  // namespace
