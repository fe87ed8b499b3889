// The Python side of a run: how a final value is printed, and how the code runs. The code gets a
// fresh namespace of its own; its final expression's value is printed with fixed bounds (strings
// up to 4096 characters, lists and tuples up to 200 items, dictionaries up to 24, four levels
// deep); an exception becomes its traceback, shown from the block's own first frame on and
// without the sandbox's own JavaScript frames. The traceback module is imported only when it is
// needed: every import before the block runs is start-up time. The interpreter's environment
// variables are cleared before the block runs.

export const blockFileName = "<block>";

export const pythonHelperSource = `
import os
import reprlib
from pyodide.code import eval_code_async

os.environ.clear()

_printer = reprlib.Repr(
    maxstring=4096, maxlist=200, maxtuple=200, maxdict=24, maxlevel=4, maxother=4096
)

def _from_block(tb):
    while tb is not None and tb.tb_frame.f_code.co_filename != ${JSON.stringify(blockFileName)}:
        tb = tb.tb_next
    return tb

async def run_block(source):
    namespace = {"__name__": "__main__"}
    try:
        value = await eval_code_async(source, namespace, filename=${JSON.stringify(blockFileName)})
    except BaseException as error:
        import traceback

        report = traceback.TracebackException(type(error), error, _from_block(error.__traceback__))
        report.stack = traceback.StackSummary.from_list(
            [frame for frame in report.stack if not frame.filename.startswith("blob:")]
        )
        return (False, "".join(report.format()).rstrip("\\n"))
    return (True, "" if value is None else _printer.repr(value))
`;
