// Texts of the shell, kept in one place so code and tests share them.
export const rootElementMessage = "TAVO could not find its root element.";
export const productName = "TAVO";
