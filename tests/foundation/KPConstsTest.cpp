// The localized texts: every French text byte for byte, the accelerators and the texts that differ
// between the languages, the choice of language from the locale variables, and that the texts are
// ready for load-time code of other units.
#include "foundation/KPConsts.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace kp;

// Read by this unit's own load-time code, which runs after the library's texts are loaded.
const std::string PageTextAtLoad = LS_PageStr;

struct TextCase {
    std::string *Variable;
    const char *Expected;
};

// Non-ASCII characters as their UTF-8 bytes, so the comparison is of exact bytes.
const TextCase FrenchTexts[] = {
    {&LS_PrintingInProgressStr, "Impression du rapport..."},
    {&LS_FilterInProgressStr, "Sauver le rapport..."},
    {&LS_PreparingReportStr, "Pr\xC3\xA9paration du rapport..."},
    {&LS_PrinterNotFoundStr, "Imprimante non trouv\xC3\xA9"
                             "e"},
    {&LS_NoPathToPrinterStr, "Invalid printer path"},
    {&LS_LoadDefaultConfigStr, "Chargement de la configuration standard"},
    {&LS_PrinterDriverErrorStr, "Erreur dans le driver d'impression"},
    {&LS_PageStr, "Page"},
    {&LS_PrepareErrorStr, "Erreur durant la pr\xC3\xA9partaion du rapport"},
    {&LS_PageBreakStr, "Saut de page..."},
    {&LS_PageMendStr, "A suivre"},
    {&LS_ReportEndStr, "Fin"},
    {&LS_FileNotFoundStr, "Fichier non trouv\xC3\xA9"},
    {&LS_FileNameStr, "Nom de Fichier"},
    {&LS_AllFileTypesStr, "Tous les fichiers"},
    {&LS_LoadReportStr, "Ouvrir rapport"},
    {&LS_NotFoundStr, "Non trouv\xC3\xA9"},
    {&LS_WaitStr, "Patientez..."},
    {&LS_FinishedStr, "Fini"},
    {&LS_CancelStr, "Annul\xC3\xA9"},
    {&LS_CloseStr, "Ferm\xC3\xA9"},
    {&LS_SaveStr, "Sauver"},
    {&LS_SendStr, "Envoyez"},
    {&LS_PrintStr, "Imprimer"},
    {&LS_AboutTheStr, "A propos de"},
    {&LS_PreviewStr, "Aper\xC3\xA7u avant impression"},
    {&LS_OfStr, "de"},
    {&LS_ZoomStr, "Zoom"},
    {&LS_FirstPageStr, "Premi\xC3\xA8re page"},
    {&LS_PriorPageStr, "Page pr\xC3\xA9"
                       "c\xC3\xA9"
                       "dente"},
    {&LS_NextPageStr, "Page suivante"},
    {&LS_LastPageStr, "Derni\xC3\xA8re page"},
    {&LS_EntirePageStr, "Page enti\xC3\xA8re"},
    {&LS_EntireWidthStr, "Pleine largeur"},
    {&LS_MultiplePagesStr, "Plusieurs pages"},
    {&LS_ConfigPrinterStr, "Configuration de l'imprimante"},
    {&LS_SaveToFileStr, "Enregistrer sous"},
    {&LS_SendToStr, "Envoyez \xC3\xA0"},
    {&LS_PrinterStr, "Imprimante"},
    {&LS_NameStr, "Nom"},
    {&LS_PrintToFileStr, "Imprimer dans un fichier"},
    {&LS_PrintInBackgroundStr, "Imprimer dans background"},
    {&LS_SaveInBackground, "Enregistrer dans background"},
    {&LS_PageRangeStr, "Intervalle de pages"},
    {&LS_RangeFromStr, "de"},
    {&LS_RangeToStr, "\xC3\xA0"},
    {&LS_AllStr, "Tout"},
    {&LS_PagesStr, "Pages"},
    {&LS_SelectionStr, "S\xC3\xA9lection"},
    {&LS_CopiesStr, "Copies"},
    {&LS_NumberOfCopiesStr, "Nombre de copies"},
    {&LS_OkStr, "Ok"},
    {&LS_DivideScreenStr, "Dividir a tela"},
    {&LS_InvalidNameStr, "Nom inadmissible"},
    {&LS_DuplicateNameStr, "Nom reproduit"},
    {&LS_UseFilterStr, "Use filter"},
    {&LS_WebPageStr, "Page de Web"},
    {&LS_RichFormatStr, "Formato RichText"},
    {&LS_PDFFormatStr, "Documento PDF"},
    {&LS_XLSFormatStr, "Excel tableur"},
    {&LS_AtStr, "\xC3\xA0"},
    {&LS_FormStr, "Formulaire"},
    {&LS_DefaultStr, "D\xC3\xA9"
                     "faut"},
    {&LS_ColsStr, "cols"},
    {&LS_ZoomInStr, "Grandir zoom"},
    {&LS_ZoomOutStr, "R\xC3\xA9"
                     "duire zoom"},
    {&LS_CopyStr, "Copier"},
    {&LS_EditStr, "Edit"},
    {&LS_FindCaptionStr, "Trouvaille"},
    {&LS_TextToFindStr, "Te&xte"},
    {&LS_FindNextStr, "A&pr\xC3\xA8s"},
    {&LS_WholeWordsStr, "Mots &entiers seulement"},
    {&LS_MatchCaseStr, "Cas d'allu&mette"},
    {&LS_DirectionUpStr, "Le &Haut"},
    {&LS_DirectionDownStr, "Le &bas"},
    {&LS_DirectionCaptionStr, "Direction"},
};

// Puts back the language of the locale, which the rest of the test program expects.
class KPConstsTest : public ::testing::Test {
protected:
    void TearDown() override { DetectLocale(); }
};

TEST_F(KPConstsTest, FrenchLoaderAssignsEveryTextExactly) {
    LoadEnglishStrings();
    LoadFrenchStrings();
    std::set<const std::string *> variables;
    for (const TextCase &c : FrenchTexts) {
        variables.insert(c.Variable);
        EXPECT_EQ(*c.Variable, c.Expected);
    }
    EXPECT_EQ(variables.size(), 76u);
}

TEST_F(KPConstsTest, EveryLoaderFillsEveryTextWithValidUtf8) {
    for (const auto &load :
         {LoadEnglishStrings, LoadPortugueseStrings, LoadFrenchStrings, LoadSpanishStrings}) {
        for (const TextCase &c : FrenchTexts)
            *c.Variable = std::string();
        load();
        for (const TextCase &c : FrenchTexts) {
            EXPECT_FALSE(c.Variable->empty());
            EXPECT_TRUE(IsValidUtf8(*c.Variable)) << *c.Variable;
        }
    }
}

struct LanguageCase {
    void (*Load)();
    const char *Print;
    const char *Progress;
    const char *FindNext; // with its accelerator
    const char *MatchCase;
    const char *RichFormat;
};

const LanguageCase Languages[] = {
    {LoadEnglishStrings, "Print", "Printing in progress...", "Find &Next", "&Match Case", "RichText Format"},
    {LoadPortugueseStrings, "Imprimir", "Imprimindo o relat\xC3\xB3rio...", "&Pr\xC3\xB3xima",
     "Diferenciar &mai\xC3\xBAsculas de min\xC3\xBAsculas", "Formato RichText"},
    {LoadFrenchStrings, "Imprimer", "Impression du rapport...", "A&pr\xC3\xA8s", "Cas d'allu&mette",
     "Formato RichText"},
    {LoadSpanishStrings, "Imprimir", "Impresi\xC3\xB3n en marcha...", "&Siguiente",
     "Diferenciar &may\xC3\xBAsculas y min\xC3\xBAsculas", "Formato RichText"},
};

TEST_F(KPConstsTest, EachLoaderSwitchesAllTexts) {
    for (const LanguageCase &c : Languages) {
        c.Load();
        EXPECT_EQ(LS_PrintStr, c.Print);
        EXPECT_EQ(LS_PrintingInProgressStr, c.Progress);
        EXPECT_EQ(LS_FindNextStr, c.FindNext);
        EXPECT_EQ(LS_MatchCaseStr, c.MatchCase);
        EXPECT_EQ(LS_RichFormatStr, c.RichFormat);
    }
}

TEST_F(KPConstsTest, TextsAreLoadedBeforeOtherUnitsStart) {
    EXPECT_FALSE(PageTextAtLoad.empty());
}

// Sets the three locale variables for one test and puts the former values back afterwards.
class LocaleEnvironment : public ::testing::Test {
protected:
    static constexpr const char *Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char *value = std::getenv(Names[i]);
            if (value != nullptr)
                FSaved[i] = value;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i)
            Set(Names[i], FSaved[i]);
        DetectLocale();
    }
    static void Set(const char *name, const std::optional<std::string> &value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> FSaved[3];
};

struct LocaleCase {
    std::optional<std::string> All, Messages, Lang; // nullopt: not set
    const char *Progress;                           // tells the language apart
};

const char *const English = "Printing in progress...";
const char *const Portuguese = "Imprimindo o relat\xC3\xB3rio...";
const char *const French = "Impression du rapport...";
const char *const Spanish = "Impresi\xC3\xB3n en marcha...";

const LocaleCase Locales[] = {
    {std::nullopt, std::nullopt, "pt_BR.UTF-8", Portuguese},
    {std::nullopt, std::nullopt, "pt_PT", Portuguese},
    {std::nullopt, std::nullopt, "fr_CA.UTF-8", French},
    {std::nullopt, std::nullopt, "fr@euro", French},
    {std::nullopt, std::nullopt, "es", Spanish},
    {std::nullopt, std::nullopt, "de_DE.UTF-8", English},
    {std::nullopt, std::nullopt, "C.UTF-8", English},
    {std::nullopt, std::nullopt, "ptx_XX", English},
    {std::nullopt, std::nullopt, std::nullopt, English},
    {"fr_FR.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8", French},
    {std::nullopt, "es_ES.UTF-8", "pt_BR.UTF-8", Spanish},
    {"", "", "pt_BR.UTF-8", Portuguese},
    {"C", std::nullopt, "fr_FR.UTF-8", English},
    {std::nullopt, "POSIX", "es_ES.UTF-8", English},
};

TEST_F(LocaleEnvironment, LanguageComesFromTheFirstLocaleVariableSet) {
    for (const LocaleCase &c : Locales) {
        Set("LC_ALL", c.All);
        Set("LC_MESSAGES", c.Messages);
        Set("LANG", c.Lang);
        LoadSpanishStrings();
        if (std::string(c.Progress) == Spanish)
            LoadEnglishStrings();
        DetectLocale();
        EXPECT_EQ(LS_PrintingInProgressStr, c.Progress)
            << "LC_ALL=" << c.All.value_or("(unset)") << " LC_MESSAGES=" << c.Messages.value_or("(unset)")
            << " LANG=" << c.Lang.value_or("(unset)");
    }
}

} // namespace
