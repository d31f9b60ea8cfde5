// The card face: its elements, the border table, the shipped placeholder art.
#include "cards/card_face.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrune::cards;

TEST(CardFace, BorderTable) {
    struct Case {
        const char* school;
        const char* type;
        const char* power;
        const char* path;
    };
    const Case cases[] = {
        {"", "Action", "", "card_borders/generic/template.png"},
        {"Pyromancy", "Mana Source", "", "card_borders/pyromancy/template_src.png"},
        {"Aquamancy", "Attack", "0", "card_borders/aquamancy/template_atk.png"},
        {"pyromancy", "Attack", "3", "card_borders/generic/template_atk.png"}, // exact letter case
        {"Pyromancy", "Equipment", "2", "card_borders/pyromancy/template_equipment.png"},
        {"Aquamancy", "Triggered effect", "", "card_borders/aquamancy/template_equipment.png"},
        {"Other", "Activated effect", "1", "card_borders/generic/template_equipment.png"},
        {"", "Mana Source", "4", "card_borders/generic/template_src.png"},
    };
    for (const Case& c : cases) {
        CardFaceRecord r;
        r.school = QString::fromUtf8(c.school);
        r.card_type = QString::fromUtf8(c.type);
        r.power = QString::fromUtf8(c.power);
        EXPECT_EQ(border_template_path(r), QString::fromUtf8(c.path)) << c.school << "/" << c.type;
        Card face;
        face.setup(r);
        EXPECT_EQ(face.element(u"Template").image_file, QString::fromUtf8(c.path));
        EXPECT_EQ(face.element(u"Template").image.size(), Card::NATIVE);
    }
}

TEST(CardFace, SetupFillsTheNamedElements) {
    CardFaceRecord r;
    r.name = QStringLiteral("Ember <b>Strike</b>");
    r.card_type = QStringLiteral("Attack");
    r.textbox = QStringLiteral("Deal 3.");
    r.flavour_text = QStringLiteral("Hot.");
    r.fuel = QStringLiteral("2");
    r.power = QStringLiteral("0");
    r.image_path = QStringLiteral("ember_field.png");
    Card face;
    face.setup(r);
    EXPECT_EQ(face.element(u"NameLabel").text, r.name);
    EXPECT_EQ(face.element(u"TypeLabel").text, r.card_type);
    EXPECT_EQ(face.element(u"Textbox").text, r.textbox);
    EXPECT_EQ(face.element(u"FlavourLabel").text, r.flavour_text);
    EXPECT_FALSE(face.element(u"CostLabel").visible);
    EXPECT_TRUE(face.element(u"FuelLabel").visible);
    EXPECT_TRUE(face.element(u"PowerLabel").visible);
    EXPECT_EQ(face.element(u"PowerLabel").text, "0");
    EXPECT_EQ(face.element(u"Illustration").image_file, "card_arts/ember_field.png");
    EXPECT_FALSE(face.element(u"Illustration").image.isNull());
    EXPECT_FALSE(face.element(u"Nothing").visible);
}

TEST(CardFace, ArtNamesFromOutsideArePlainNamesOfShippedFiles) {
    for (const char* name : {"missing.png", "../card_borders/generic/template.png", "x/../ember_field.png",
                             "/etc/passwd", ":/card_arts/ember_field.png", "ember_field.png\n"}) {
        CardFaceRecord r;
        r.image_path = QString::fromUtf8(name);
        Card face;
        face.setup(r);
        EXPECT_TRUE(face.element(u"Illustration").image.isNull()) << name;
        EXPECT_TRUE(face.element(u"Illustration").image_file.isEmpty()) << name;
    }
}

TEST(CardFace, MissingBorderKeepsTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("card_borders/generic")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/card_borders/generic/template.png"),
                            dir.filePath(QStringLiteral("card_borders/generic/template.png"))));
    Card face(dir.path() + u'/');
    CardFaceRecord r;
    r.power = QStringLiteral("4"); // template_atk, which this folder lacks
    face.setup(r);
    EXPECT_TRUE(face.element(u"Template").image_file.isEmpty());
    EXPECT_EQ(face.element(u"Template").image.size(), Card::NATIVE);
}

TEST(CardFace, ShippedCardImagesAndIndex) {
    EXPECT_FALSE(QImage(QStringLiteral(":/card_images/back.png")).isNull());
    QFile index(QStringLiteral(":/card_images/index.json"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QJsonObject names = QJsonDocument::fromJson(index.readAll()).object();
    ASSERT_FALSE(names.isEmpty());
    for (auto it = names.begin(); it != names.end(); ++it)
        EXPECT_FALSE(QImage(QStringLiteral(":/card_images/") + it.value().toString()).isNull()) << qPrintable(it.key());
}
