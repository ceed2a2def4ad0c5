// The localized texts: one table holds every text in the four languages, and each loader copies one
// column of it into the global variables. The variables are constant-initialized (empty) so that
// any unit may refer to them during start-up; they are filled before the library's other
// load-time code runs.
#include "foundation/KPConsts.h"

#include "foundation/KPStartup.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace kp {

// Keeps the user-visible texts of printing, previewing, saving and searching reports in global
// strings and switches them all together to one of four languages. Detection runs as a chain: the
// environment gives a locale name, its language part picks a TLanguage value, and that value is
// the column copied from TextTable into the variables. The named loaders enter the chain at its
// last step, so they ignore the environment. The variables are the only state shared, and the last
// load wins. Until a first load has run, every text reads as empty.
KP_STARTUP_STRING LS_PrintingInProgressStr;
KP_STARTUP_STRING LS_FilterInProgressStr;
KP_STARTUP_STRING LS_PreparingReportStr;
KP_STARTUP_STRING LS_PrinterNotFoundStr;
KP_STARTUP_STRING LS_NoPathToPrinterStr;
KP_STARTUP_STRING LS_LoadDefaultConfigStr;
KP_STARTUP_STRING LS_PrinterDriverErrorStr;
KP_STARTUP_STRING LS_PageStr;
KP_STARTUP_STRING LS_PrepareErrorStr;
KP_STARTUP_STRING LS_PageBreakStr;
KP_STARTUP_STRING LS_PageMendStr;
KP_STARTUP_STRING LS_ReportEndStr;
KP_STARTUP_STRING LS_FileNotFoundStr;
KP_STARTUP_STRING LS_FileNameStr;
KP_STARTUP_STRING LS_AllFileTypesStr;
KP_STARTUP_STRING LS_LoadReportStr;
KP_STARTUP_STRING LS_NotFoundStr;
KP_STARTUP_STRING LS_WaitStr;
KP_STARTUP_STRING LS_FinishedStr;
KP_STARTUP_STRING LS_CancelStr;
KP_STARTUP_STRING LS_CloseStr;
KP_STARTUP_STRING LS_SaveStr;
KP_STARTUP_STRING LS_SendStr;
KP_STARTUP_STRING LS_PrintStr;
KP_STARTUP_STRING LS_AboutTheStr;
KP_STARTUP_STRING LS_PreviewStr;
KP_STARTUP_STRING LS_OfStr;
KP_STARTUP_STRING LS_ZoomStr;
KP_STARTUP_STRING LS_FirstPageStr;
KP_STARTUP_STRING LS_PriorPageStr;
KP_STARTUP_STRING LS_NextPageStr;
KP_STARTUP_STRING LS_LastPageStr;
KP_STARTUP_STRING LS_EntirePageStr;
KP_STARTUP_STRING LS_EntireWidthStr;
KP_STARTUP_STRING LS_MultiplePagesStr;
KP_STARTUP_STRING LS_ConfigPrinterStr;
KP_STARTUP_STRING LS_SaveToFileStr;
KP_STARTUP_STRING LS_SendToStr;
KP_STARTUP_STRING LS_PrinterStr;
KP_STARTUP_STRING LS_NameStr;
KP_STARTUP_STRING LS_PrintToFileStr;
KP_STARTUP_STRING LS_PrintInBackgroundStr;
// The one variable here whose name lacks the Str ending; a search for the LS_...Str pattern passes
// over it.
KP_STARTUP_STRING LS_SaveInBackground;
KP_STARTUP_STRING LS_PageRangeStr;
// Kept apart from LS_OfStr although both read "de" in Portuguese, French and Spanish: English
// needs "from" here and "of" there, so the two cannot share one variable.
KP_STARTUP_STRING LS_RangeFromStr;
KP_STARTUP_STRING LS_RangeToStr;
KP_STARTUP_STRING LS_AllStr;
KP_STARTUP_STRING LS_PagesStr;
KP_STARTUP_STRING LS_SelectionStr;
KP_STARTUP_STRING LS_CopiesStr;
KP_STARTUP_STRING LS_NumberOfCopiesStr;
KP_STARTUP_STRING LS_OkStr;
KP_STARTUP_STRING LS_DivideScreenStr;
KP_STARTUP_STRING LS_InvalidNameStr;
KP_STARTUP_STRING LS_DuplicateNameStr;
KP_STARTUP_STRING LS_UseFilterStr;
KP_STARTUP_STRING LS_WebPageStr;
KP_STARTUP_STRING LS_RichFormatStr;
KP_STARTUP_STRING LS_PDFFormatStr;
KP_STARTUP_STRING LS_XLSFormatStr;
KP_STARTUP_STRING LS_AtStr;
KP_STARTUP_STRING LS_FormStr;
KP_STARTUP_STRING LS_DefaultStr;
KP_STARTUP_STRING LS_ColsStr;
KP_STARTUP_STRING LS_ZoomInStr;
KP_STARTUP_STRING LS_ZoomOutStr;
KP_STARTUP_STRING LS_CopyStr;
KP_STARTUP_STRING LS_EditStr;
KP_STARTUP_STRING LS_FindCaptionStr;
// From here to LS_DirectionDownStr the texts carry an ampersand in each language, by the usual
// caption convention the mark of the shortcut letter that follows it. Code that prints or compares
// these texts has to expect the character: the English value is "Te&xt", five characters and not
// four.
KP_STARTUP_STRING LS_TextToFindStr;
KP_STARTUP_STRING LS_FindNextStr;
KP_STARTUP_STRING LS_WholeWordsStr;
KP_STARTUP_STRING LS_MatchCaseStr;
KP_STARTUP_STRING LS_DirectionUpStr;
KP_STARTUP_STRING LS_DirectionDownStr;
KP_STARTUP_STRING LS_DirectionCaptionStr;

namespace {

// The numeric values serve as column numbers into TTextRow::Texts, English being 0 and Spanish 3,
// so the order here and the order of the texts in each row must change together. A further
// language needs a value here, a larger array, a text in every row, a case in LanguageFromLocale
// and a loader of its own.
enum class TLanguage { English, Portuguese, French, Spanish };

// Ties one global string to its translations. Rows are found by no key, only walked from first to
// last, so their order is free; a variable without a row would compile and simply stay empty in
// every language.
struct TTextRow {
    // Not owned: the address of a global in this unit. Such an address is a constant expression,
    // which lets the table be constinit and so be ready before any start-up code runs.
    std::string *Variable;
    // A row given fewer than four texts still compiles, with null pointers in the remaining
    // places. LoadStrings assigns without a null check, and a std::string must not be assigned a
    // null pointer, so every row has to be complete.
    std::array<const char *, 4> Texts; // English, Portuguese, French, Spanish
};

// Some French and Spanish entries are English or Portuguese words, and some keep their odd
// spelling: hosts have relied on these exact texts, so they stay as they are.
constinit const TTextRow TextTable[] = {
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

// Overwrites every variable in the table, including a value that a host has assigned itself; a
// host's own wording must therefore be set after the load. No lock is taken, so no other thread
// may read the texts meanwhile.
void LoadStrings(TLanguage language) {
    // The enumerator is the index itself: TLanguage::French is 2, which picks "Imprimer" in the
    // row of LS_PrintStr.
    const auto column = static_cast<size_t>(language);
    // Each assignment copies the literal into the existing string object. References to the
    // variables stay valid across a language change, but a pointer taken earlier with c_str() may
    // not.
    for (const TTextRow &row : TextTable)
        *row.Variable = row.Texts[column];
}

// The language part of a POSIX locale name such as "pt_BR.UTF-8" or "fr@euro".
std::string_view LanguageOf(std::string_view locale) {
    // Without a separator find_first_of returns npos, and substr then yields the whole name: "es"
    // stays "es", while "pt_BR.UTF-8" is cut at position 2 to "pt". An empty name gives an empty
    // result. The view returned points into the caller's characters and copies nothing.
    return locale.substr(0, locale.find_first_of("_.@-"));
}

// The comparison is exact and case-sensitive, so only the lower-case two-letter codes match;
// "PT_BR" or "french" ends up as English.
TLanguage LanguageFromLocale(std::string_view locale) {
    const std::string_view language = LanguageOf(locale);
    // The territory has been cut off by now, so "pt_PT" and "pt_BR" share the one Portuguese
    // column.
    if (language == "pt")
        return TLanguage::Portuguese;
    if (language == "fr")
        return TLanguage::French;
    if (language == "es")
        return TLanguage::Spanish;
    // The fallback for everything else: "C", "POSIX", "de_DE" and the empty name of an environment
    // that sets no locale.
    return TLanguage::English;
}

// POSIX precedence for message texts: LC_ALL overrides LC_MESSAGES, which overrides LANG.
std::string_view SystemLocaleName() {
    // The first variable with a value decides, even if its language has no column here: with
    // LC_ALL=C and LANG=fr_FR the result is "C", and the texts are English.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // A variable set to the empty string counts as unset, so LC_ALL="" with LANG=es_ES still
        // gives "es_ES". The null test has to come first, since getenv returns null for a missing
        // name. The view returned refers to the environment's own storage and must be used before
        // the environment is changed.
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

} // namespace

// The start-up entry, which does the first load. Load-time code that copies one of the texts must
// run after it, or it copies an empty string.
void StartKPConsts() {
    DetectLocale();
}

// This and the three loaders below can be called at any time after start-up, and repeatedly; each
// replaces the whole set, so no text of the previous language remains.
void LoadEnglishStrings() {
    LoadStrings(TLanguage::English);
}
void LoadPortugueseStrings() {
    LoadStrings(TLanguage::Portuguese);
}
void LoadFrenchStrings() {
    LoadStrings(TLanguage::French);
}
void LoadSpanishStrings() {
    LoadStrings(TLanguage::Spanish);
}

// Reads the environment afresh on each call, so calling it again returns from an explicitly loaded
// language to the system's.
void DetectLocale() {
    // The view from SystemLocaleName is reduced to a TLanguage within this expression and is not
    // kept.
    LoadStrings(LanguageFromLocale(SystemLocaleName()));
}

} // namespace kp
