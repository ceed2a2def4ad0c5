// The localized texts: every text of each of the four loaders, accelerators included, some of them
// byte for byte, the choice of language from the locale variables, and that the texts are ready
// for load-time code of other units.
#include "foundation/KPConsts.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace kp;

// Read by this unit's own load-time code, which runs after the library's texts are loaded.
const std::string PageTextAtLoad = LS_PageStr;

// Ties one global text to its expected value in each language. The pointer is not const because
// the loader test also writes through it, and the index into Texts must agree with
// LoaderCase::Column.
struct TextRow {
    std::string *Variable;
    std::array<const char *, 4> Texts; // English, Portuguese, French, Spanish
};

// Every text in the four languages, in the order the loaders assign them. The file is UTF-8, so
// each literal holds the text's exact bytes (ExactBytesOfSomeTexts checks that byte for byte).
const TextRow Texts[] = {
    {&LS_PrintingInProgressStr,
     {"Printing in progress...", "Imprimindo o relatório...", "Impression du rapport...",
      "Impresión en marcha..."}},
    {&LS_FilterInProgressStr,
     {"Saving report...", "Salvando o relatório...", "Sauver le rapport...", "Guardando el informe..."}},
    {&LS_PreparingReportStr,
     {"Preparing report...", "Preparando o relatório...", "Préparation du rapport...",
      "Preparación del informe..."}},
    {&LS_PrinterNotFoundStr,
     {"Printer not found", "Nenhuma impressora encontrada", "Imprimante non trouvée",
      "Impresora no encontrada"}},
    {&LS_NoPathToPrinterStr,
     {"Invalid printer path", "Caminho inválido para a impressora", "Invalid printer path",
      "Caminho inválido para a impressora"}},
    {&LS_LoadDefaultConfigStr,
     {"Load default configuration", "Será carregada a configuração padrão",
      "Chargement de la configuration standard", "Cargar la configuración estándar"}},
    {&LS_PrinterDriverErrorStr,
     {"Printer driver error", "Erro no driver da impressora", "Erreur dans le driver d'impression",
      "Error en driver de la impresora"}},
    {&LS_PageStr, {"Page", "Página", "Page", "Página"}},
    {&LS_PrepareErrorStr,
     {"Error while preparing report", "Erro durante a preparação do relatório",
      "Erreur durant la prépartaion du rapport", "Un error ocurrió mientras se preparaba el informe"}},
    {&LS_PageBreakStr, {"Continues...", "Continua...", "Saut de page...", "Continúa..."}},
    {&LS_PageMendStr, {"Continuation", "Continuação", "A suivre", "Continuación"}},
    {&LS_ReportEndStr, {"End", "Fim", "Fin", "Extremo"}},
    {&LS_FileNotFoundStr,
     {"File not found", "Arquivo não encontrado", "Fichier non trouvé", "Archivo no encontrado"}},
    {&LS_FileNameStr, {"File Name", "Nome do arquivo", "Nom de Fichier", "Nombre del Archivo"}},
    {&LS_AllFileTypesStr, {"All files", "Todos os arquivos", "Tous les fichiers", "Todos los archivos"}},
    {&LS_LoadReportStr, {"Load report", "Carregar relatório", "Ouvrir rapport", "Cargar el informe"}},
    {&LS_NotFoundStr, {"Not found", "Não encontrado", "Non trouvé", "No encontrado"}},
    {&LS_WaitStr, {"Wait...", "Aguarde...", "Patientez...", "Espera..."}},
    {&LS_FinishedStr, {"Finished", "Concluído", "Fini", "Finalizado"}},
    {&LS_CancelStr, {"Cancel", "Cancelar", "Annulé", "Cancelar"}},
    {&LS_CloseStr, {"Close", "Fechar", "Fermé", "Cerrar"}},
    {&LS_SaveStr, {"Save", "Salvar", "Sauver", "Guardar"}},
    {&LS_SendStr, {"Send", "Enviar", "Envoyez", "Enviar"}},
    {&LS_PrintStr, {"Print", "Imprimir", "Imprimer", "Imprimir"}},
    {&LS_AboutTheStr, {"About", "Sobre o", "A propos de", "Sobre"}},
    {&LS_PreviewStr, {"Preview", "Pré-visualização", "Aperçu avant impression", "Ver"}},
    {&LS_OfStr, {"of", "de", "de", "de"}},
    {&LS_ZoomStr, {"Zoom", "Zoom", "Zoom", "Zoom"}},
    {&LS_FirstPageStr, {"First page", "Primeira página", "Première page", "Primera página"}},
    {&LS_PriorPageStr, {"Prior page", "Página anterior", "Page précédente", "Página anterior"}},
    {&LS_NextPageStr, {"Next page", "Próxima página", "Page suivante", "Página siguiente"}},
    {&LS_LastPageStr, {"Last page", "Última página", "Dernière page", "Última página"}},
    {&LS_EntirePageStr, {"Entire page", "Página inteira", "Page entière", "Página entera"}},
    {&LS_EntireWidthStr, {"Entire width", "Largura da página", "Pleine largeur", "Ancho completo"}},
    {&LS_MultiplePagesStr, {"Multiple pages", "Várias páginas", "Plusieurs pages", "Varias páginas"}},
    {&LS_ConfigPrinterStr,
     {"Configure printer", "Configurar impressora", "Configuration de l'imprimante",
      "Configurar la impresora"}},
    {&LS_SaveToFileStr, {"Save to file", "Salvar em disco", "Enregistrer sous", "Guardar en un archivo"}},
    {&LS_SendToStr, {"Send to", "Enviar para", "Envoyez à", "Envíar a"}},
    {&LS_PrinterStr, {"Printer", "Impressora", "Imprimante", "Impresora"}},
    {&LS_NameStr, {"Name", "Nome", "Nom", "Nombre"}},
    {&LS_PrintToFileStr,
     {"Print to file", "Imprimir em arquivo", "Imprimer dans un fichier", "Imprimir a un archivo"}},
    {&LS_PrintInBackgroundStr,
     {"Print in background", "Imprimir em segundo plano", "Imprimer dans background",
      "Imprimir en background"}},
    {&LS_SaveInBackground,
     {"Save in background", "Salvar em segundo plano", "Enregistrer dans background",
      "Guardar en background"}},
    {&LS_PageRangeStr, {"Page range", "Intervalo de páginas", "Intervalle de pages", "Intervalo de páginas"}},
    {&LS_RangeFromStr, {"from", "de", "de", "de"}},
    {&LS_RangeToStr, {"to", "até", "à", "a"}},
    {&LS_AllStr, {"All", "Tudo", "Tout", "Todas"}},
    {&LS_PagesStr, {"Pages", "Páginas", "Pages", "Páginas"}},
    {&LS_SelectionStr, {"Selection", "Seleção", "Sélection", "Selección"}},
    {&LS_CopiesStr, {"Copies", "Cópias", "Copies", "Copias"}},
    {&LS_NumberOfCopiesStr, {"Number of copies", "Número de cópias", "Nombre de copies", "Número de copias"}},
    {&LS_OkStr, {"Ok", "Ok", "Ok", "Ok"}},
    {&LS_DivideScreenStr, {"Divide the screen", "Dividir a tela", "Dividir a tela", "Dividir la pantalla"}},
    {&LS_InvalidNameStr, {"Invalid name", "Nome inválido", "Nom inadmissible", "Nombre inválido"}},
    {&LS_DuplicateNameStr, {"Name already in use", "Nome já utilizado", "Nom reproduit", "Nombre ya en uso"}},
    {&LS_UseFilterStr, {"Use filter", "Usar Filtro", "Use filter", "Usar Filtro"}},
    {&LS_WebPageStr, {"Web page", "Página da Web", "Page de Web", "Página Web"}},
    {&LS_RichFormatStr, {"RichText Format", "Formato RichText", "Formato RichText", "Formato RichText"}},
    {&LS_PDFFormatStr, {"PDF Document", "Documento PDF", "Documento PDF", "Documento PDF"}},
    {&LS_XLSFormatStr, {"Excel spreadsheet", "Planilha Excel", "Excel tableur", "Planilha Excel"}},
    {&LS_AtStr, {"at", "em", "à", "en"}},
    {&LS_FormStr, {"Form", "Formulário", "Formulaire", "Formulario"}},
    {&LS_DefaultStr, {"Default", "Padrão", "Défaut", "Estándar"}},
    {&LS_ColsStr, {"cols", "cols", "cols", "cols"}},
    {&LS_ZoomInStr, {"Increase zoom", "Aumentar o zoom", "Grandir zoom", "Aumentar zoom"}},
    {&LS_ZoomOutStr, {"Decrease zoom", "Diminuir o zoom", "Réduire zoom", "Disminuir zoom"}},
    {&LS_CopyStr, {"Copy", "Copiar", "Copier", "Copiar"}},
    {&LS_EditStr, {"Edit", "Editar", "Edit", "Editar"}},
    {&LS_FindCaptionStr, {"Find", "Procurar", "Trouvaille", "Buscar"}},
    {&LS_TextToFindStr, {"Te&xt", "Te&xto", "Te&xte", "Te&xto"}},
    {&LS_FindNextStr, {"Find &Next", "&Próxima", "A&près", "&Siguiente"}},
    {&LS_WholeWordsStr,
     {"&Whole words only", "Palavras &inteiras", "Mots &entiers seulement", "Palabras &completas sólamente"}},
    {&LS_MatchCaseStr,
     {"&Match Case", "Diferenciar &maiúsculas de minúsculas", "Cas d'allu&mette",
      "Diferenciar &mayúsculas y minúsculas"}},
    {&LS_DirectionUpStr, {"&Up", "A&cima", "Le &Haut", "En&cima"}},
    {&LS_DirectionDownStr, {"&Down", "A&baixo", "Le &bas", "&Abajo"}},
    {&LS_DirectionCaptionStr, {"Direction", "Direção", "Direction", "Dirección"}},
};

// One language to test. Column and Load have to name the same language: a loader paired with the
// wrong column would be compared with another language's texts. Name becomes the suffix of the
// generated test, so it may hold letters and digits but no spaces or punctuation.
struct LoaderCase {
    const char *Name;
    size_t Column; // of TextRow::Texts
    void (*Load)();
};

// The columns follow the order given at TextRow::Texts. A new language needs a further entry in
// every row there as well as a row here.
const LoaderCase Loaders[] = {
    {"English", 0, LoadEnglishStrings},
    {"Portuguese", 1, LoadPortugueseStrings},
    {"French", 2, LoadFrenchStrings},
    {"Spanish", 3, LoadSpanishStrings},
};

// Puts back the language of the locale, which the rest of the test program expects.
class KPConstsTest : public ::testing::Test {
protected:
    // The texts are globals shared by the whole program, and the tests leave them in whichever
    // language they loaded last. Detecting again reads the unchanged environment and reloads the
    // matching language.
    void TearDown() override { DetectLocale(); }
};

// Adding the parameter interface to the existing fixture, instead of deriving from TestWithParam,
// keeps the inherited TearDown for the parameterized tests too.
class KPConstsLoaderTest : public KPConstsTest, public ::testing::WithParamInterface<LoaderCase> {};

// Works in two passes around the load: the first overwrites all the variables with a marker, the
// second compares them with the column of the language. A text the loader forgets keeps the marker
// and fails, even where the languages agree, as with "Zoom".
TEST_P(KPConstsLoaderTest, AssignsEveryTextExactly) {
    const LoaderCase &c = GetParam();
    // Collects addresses, not texts, so a variable listed in two rows counts once and brings the
    // total below the expected number.
    std::set<const std::string *> variables;
    for (const TextRow &row : Texts) {
        variables.insert(row.Variable);
        *row.Variable = "(unset)"; // some texts are the same in every language
    }
    // Guards the table itself: it fails when a row is dropped or when one variable is entered
    // twice in place of another. Adding a text to the table means raising this number.
    EXPECT_EQ(variables.size(), 76u);
    c.Load();
    // Counts rows from 1 so that a failure can be found in the table; the text alone would not
    // identify it, since several rows share texts, such as "de" in LS_OfStr and LS_RangeFromStr.
    int number = 1;
    for (const TextRow &row : Texts) {
        EXPECT_EQ(*row.Variable, row.Texts[c.Column]) << "text " << number;
        // The comparison above would also pass if this file and the loaders were both saved in the
        // same single-byte encoding. Checking the bytes for valid UTF-8 rules that out for
        // accented letters such as the one in "Página".
        EXPECT_TRUE(IsValidUtf8(*row.Variable)) << "text " << number;
        ++number;
    }
}

// The name generator replaces the default numeric suffixes, so a failing run reports
// Languages/KPConstsLoaderTest.AssignsEveryTextExactly/French and not an index.
INSTANTIATE_TEST_SUITE_P(Languages, KPConstsLoaderTest, ::testing::ValuesIn(Loaders),
                         [](const ::testing::TestParamInfo<LoaderCase> &info) { return info.param.Name; });

// A text checked against bytes spelled out by hand. Each row brings its own loader because the
// variable holds just the language loaded last.
struct BytesCase {
    void (*Load)();
    const std::string *Variable;
    const char *Bytes;
};

// Accented letters are written as hex escapes, which do not depend on how this file is encoded. A
// hex escape swallows all hex digits that follow it, so the literal for "Envíar a" is split after
// \xAD: joined, the "a" of "ar" would become part of the escape. The other literals continue with
// letters such as "r", "s" or "p", which end the escape by themselves.
const BytesCase Bytes[] = {
    {LoadPortugueseStrings, &LS_PrintingInProgressStr, "Imprimindo o relat\xC3\xB3rio..."},
    {LoadPortugueseStrings, &LS_MatchCaseStr, "Diferenciar &mai\xC3\xBAsculas de min\xC3\xBAsculas"},
    {LoadFrenchStrings, &LS_PrepareErrorStr, "Erreur durant la pr\xC3\xA9partaion du rapport"},
    {LoadFrenchStrings, &LS_FindNextStr, "A&pr\xC3\xA8s"},
    {LoadFrenchStrings, &LS_PreviewStr, "Aper\xC3\xA7u avant impression"},
    {LoadSpanishStrings, &LS_SendToStr,
     "Env\xC3\xAD"
     "ar a"},
    {LoadSpanishStrings, &LS_WholeWordsStr, "Palabras &completas s\xC3\xB3lamente"},
    {LoadEnglishStrings, &LS_TextToFindStr, "Te&xt"},
};

TEST_F(KPConstsTest, ExactBytesOfSomeTexts) {
    for (const BytesCase &c : Bytes) {
        // Loading again for each row makes the rows independent of their order, at the cost of
        // running the Portuguese, French and Spanish loaders more than once.
        c.Load();
        EXPECT_EQ(*c.Variable, c.Bytes);
    }
}

// Relies on the copy taken while this unit's globals were initialized. C++ leaves the order of
// such initialization between units open, so without a special arrangement in the library the copy
// could have been taken from a text not yet loaded.
TEST_F(KPConstsTest, TextsAreLoadedBeforeOtherUnitsStart) {
    // Checks for content and not for a certain word, because the language at program start depends
    // on the environment: "Page" in English or French, "Página" in Portuguese or Spanish.
    EXPECT_FALSE(PageTextAtLoad.empty());
}

// Sets the three locale variables for one test and puts the former values back afterwards.
class LocaleEnvironment : public ::testing::Test {
protected:
    // Listed from highest to lowest precedence. The position also links a name to its saved value
    // in FSaved, so both arrays must keep the same length and order.
    static constexpr const char *Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    // Saves the environment before a test changes it. A variable that is not set leaves its entry
    // at nullopt, which is kept apart from one set to an empty text so that TearDown can restore
    // either state exactly.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char *value = std::getenv(Names[i]);
            // Copies the characters at once, because the pointer from getenv may become invalid as
            // soon as setenv or unsetenv changes the variable.
            if (value != nullptr)
                FSaved[i] = value;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i)
            Set(Names[i], FSaved[i]);
        // Has to come after the variables are restored; run earlier, it would load the language of
        // the last test case and leave it to the tests that follow.
        DetectLocale();
    }
    // Passing nullopt removes the variable, while an empty text sets it to nothing. The cases need
    // both, as locale lookup treats them alike but they are different states of the environment.
    // The 1 makes setenv replace an existing value.
    static void Set(const char *name, const std::optional<std::string> &value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::optional<std::string> FSaved[3];
};

// One environment and the language expected from it. Comparing a single text is enough here, since
// the loader tests already cover the rest.
struct LocaleCase {
    std::optional<std::string> All, Messages, Lang; // nullopt: not set
    const char *Progress;                           // tells the language apart
};

// These four differ from one another, which is what lets one text identify the language; a text
// such as LS_ZoomStr could not.
const char *const English = "Printing in progress...";
const char *const Portuguese = "Imprimindo o relat\xC3\xB3rio...";
const char *const French = "Impression du rapport...";
const char *const Spanish = "Impresi\xC3\xB3n en marcha...";

// The first nine rows vary LANG alone: region, encoding and modifier do not matter, "ptx_XX" shows
// that two matching letters are not enough, and unknown or absent languages give English. The
// remaining rows test precedence. An empty variable is passed over, so {"", "", "pt_BR.UTF-8"}
// gives Portuguese, but "C" or "POSIX" counts as set and ends the search with English, whatever
// LANG says.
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

// Sets all three variables in each round, including those to be absent, so nothing from the
// previous case or from the user's own environment can influence the result.
TEST_F(LocaleEnvironment, LanguageComesFromTheFirstLocaleVariableSet) {
    for (const LocaleCase &c : Locales) {
        Set("LC_ALL", c.All);
        Set("LC_MESSAGES", c.Messages);
        Set("LANG", c.Lang);
        // Starts from a language other than the expected one: Spanish, or English where Spanish is
        // expected. Otherwise a DetectLocale that did nothing would pass whenever two neighbouring
        // cases share a language, as the first two, both Portuguese, do.
        LoadSpanishStrings();
        if (std::string(c.Progress) == Spanish)
            LoadEnglishStrings();
        DetectLocale();
        // The message prints all three variables, because the cases run in one loop and the
        // compared texts alone would not tell which environment failed.
        EXPECT_EQ(LS_PrintingInProgressStr, c.Progress)
            << "LC_ALL=" << c.All.value_or("(unset)") << " LC_MESSAGES=" << c.Messages.value_or("(unset)")
            << " LANG=" << c.Lang.value_or("(unset)");
    }
}

} // namespace
