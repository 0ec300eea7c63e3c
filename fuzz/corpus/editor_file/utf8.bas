' café €
END
