' café
END
